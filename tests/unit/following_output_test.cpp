// The output path that follows the input put in the window.
#include "window/output.h"

#include <gtest/gtest.h>

namespace vorelda {
namespace {

// Each row gives the input before and after the edit, the output field's text, and the output
// expected. In these rows the output follows when it is empty, a bare ".mp3" or the old input's
// default, and stays when the user chose it.
TEST(FollowingOutput, TakesTheNewDefaultUnlessTheUserChoseAnOutput) {
  const struct {
    const char* what;
    const char* before;
    const char* after;
    const char* output;
    const char* follows;
  } cases[] = {
      {"an empty output", "", "/v/a.flv", "", "/v/a.flv.mp3"},
      {"the old input's default", "/v/a.flv", "/v/b.flv", "/v/a.flv.mp3", "/v/b.flv.mp3"},
      {"an output the user chose stays", "/v/a.flv", "/v/b.flv", "/m/song.mp3", "/m/song.mp3"},
      {"typed one character at a time", "/v/a.fl", "/v/a.flv", "/v/a.fl.mp3", "/v/a.flv.mp3"},
      {"an emptied input empties its default", "/v/a.flv", "", "/v/a.flv.mp3", ""},
      {"the '.mp3' a cancelled Browse leaves", "", "/v/a.flv", ".mp3", "/v/a.flv.mp3"},
      {"a Chinese name with blanks", "", "/视频/我的 片.flv", "", "/视频/我的 片.flv.mp3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FollowingOutput(c.before, c.after, c.output), c.follows) << c.what;
  // The default appends ".mp3" to the whole name, keeping its ".flv".
  EXPECT_EQ(DefaultOutput("C:\\v\\a.flv"), "C:\\v\\a.flv.mp3");
}

}  // namespace
}  // namespace vorelda
