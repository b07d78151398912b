// The files an Open dialog's result names, one or several.
#include "system/chosen.h"

#include <gtest/gtest.h>

namespace vorelda {
namespace {

using namespace std::string_literals;

// Each result is the dialog's text with its NUL separators. A lone path comes back as itself. A
// folder followed by names gives one path per name, joined with the folder's own separator kind
// and with no separator added when the folder already ends in one (a drive or POSIX root). An
// empty result or a lone NUL gives no files.
TEST(ChosenFiles, ReadsOnePathOrAFolderWithItsNames) {
  const struct {
    const char* what;
    std::string result;
    std::vector<std::string> files;
  } cases[] = {
      {"cancel", "\0"s, {}},
      {"nothing", "", {}},
      {"one path", "C:\\v\\a.flv", {"C:\\v\\a.flv"}},
      {"a folder and two names", "C:\\v\0a.flv\0b b.flv\0"s, {"C:\\v\\a.flv", "C:\\v\\b b.flv"}},
      {"a drive's root ends with its separator", "C:\\\0a.flv\0b.flv\0\0"s,
       {"C:\\a.flv", "C:\\b.flv"}},
      {"a POSIX folder", "/home/u/视频\0甲.flv\0乙.flv\0"s,
       {"/home/u/视频/甲.flv", "/home/u/视频/乙.flv"}},
      {"the POSIX root", "/\0a.flv\0b.flv"s, {"/a.flv", "/b.flv"}},
      {"a network share", "\\\\srv\\v\0a.flv\0b.flv\0"s, {"\\\\srv\\v\\a.flv", "\\\\srv\\v\\b.flv"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ChosenFiles(c.result), c.files) << c.what;
}

}  // namespace
}  // namespace vorelda
