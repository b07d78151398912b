// The rule for what a drop on the window puts in the input field.
#include <gtest/gtest.h>

#include "window/drop.h"

namespace vorelda {
namespace {

// Each row gives the dropped items and the inputs expected from them. The true flag marks a file
// and the false one marks the folder rows. The expected list keeps the order of the drop, so c, a,
// b stays c, a, b rather than being sorted.
TEST(DroppedInputs, TakesEveryFileInOrder) {
  const struct {
    const char* what;
    std::vector<DropItem> items;
    std::vector<std::string> inputs;
  } cases[] = {
      {"three files", {{"/v/c.flv", true}, {"/v/a.flv", true}, {"/v/b.flv", true}},
       {"/v/c.flv", "/v/a.flv", "/v/b.flv"}},
      {"folders and empty names left out", {{"/v", false}, {"/v/a.flv", true}, {"", true}, {"/v/b.flv", true}},
       {"/v/a.flv", "/v/b.flv"}},
      {"one file", {{"/v/a.flv", true}}, {"/v/a.flv"}},
      {"a folder, then a file", {{"/v", false}, {"/v/b.flv", true}}, {"/v/b.flv"}},
      {"a folder alone", {{"/v", false}}, {}},
      {"nothing", {}, {}},
      {"an empty name alone", {{"", true}}, {}},
      {"a Chinese name with blanks", {{"/视频/我的 片.flv", true}}, {"/视频/我的 片.flv"}},
  };
  // The row's text goes into the failure message, which is the only way a failing row is named,
  // since the loop keeps no index.
  for (const auto& c : cases) EXPECT_EQ(DroppedInputs(c.items), c.inputs) << c.what;
}

}  // namespace
}  // namespace vorelda
