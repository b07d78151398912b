// The rule for what a drop on the window puts in the input field.
#include <gtest/gtest.h>

#include "window/drop.h"

namespace vorelda {
namespace {

struct DropCase {
  const char* what;
  std::vector<DropItem> items;
  std::optional<std::string> input;
};

TEST(DroppedInput, TakesTheFirstFileAndNothingElse) {
  const DropCase cases[] = {
      {"one file", {{"/v/a.flv", true}}, "/v/a.flv"},
      {"several files: the first", {{"/v/a.flv", true}, {"/v/b.flv", true}}, "/v/a.flv"},
      {"a folder", {{"/v", false}}, std::nullopt},
      {"a folder, then a file", {{"/v", false}, {"/v/b.flv", true}}, "/v/b.flv"},
      {"nothing", {}, std::nullopt},
      {"an empty name", {{"", true}}, std::nullopt},
      {"a Chinese name with blanks", {{"/视频/我的 片.flv", true}}, "/视频/我的 片.flv"},
  };
  for (const DropCase& c : cases) {
    EXPECT_EQ(DroppedInput(c.items), c.input) << c.what;
  }
}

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
      {"nothing", {{"/v", false}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DroppedInputs(c.items), c.inputs) << c.what;
}

}  // namespace
}  // namespace vorelda
