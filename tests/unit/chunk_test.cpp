#include "encoder/chunk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorelda {
namespace {

using namespace std::string_literals;

TEST(CleanChunk, DropsNulsAndTrimsBlanksOnly) {
  struct Case {
    std::string raw;
    std::string clean;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {"a\0b\0\0c"s, "abc"},
      {"\0 x \0"s, "x"},
      {" \0 \0 "s, ""},
      {"", ""},
      {"\tx\r\n", "\tx\r\n"},
      {" \r\nPos: 1.0s \r", "\r\nPos: 1.0s \r"},
      {"a  b", "a  b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanChunk(c.raw), c.clean) << "raw size " << c.raw.size();
  }
}

// Feeds chunks in order and returns what each one reported.
std::vector<std::optional<std::string>> Scan(const std::vector<std::string>& chunks) {
  ProgressScanner scanner;
  std::vector<std::optional<std::string>> out;
  for (const auto& c : chunks) out.push_back(scanner.Feed(StripNuls(c)));
  return out;
}

TEST(ProgressScanner, FindsTextBetweenMarkers) {
  using R = std::vector<std::optional<std::string>>;
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    R reported;
  };
  const Case cases[] = {
      {"one status line", {"Pos:  12.3s    309f ( 4%) 441.2fps Trem:   0min"}, {" 4%"}},
      {"marker then close at once", {"xf ()y"}, {""}},
      {"first of two", {"10f ( 1%) \r 20f ( 2%) \r"}, {" 1%"}},
      {"no marker", {"Audio stream: 90 secs"}, {std::nullopt}},
      {"marker without close", {"1f ( 4"}, {std::nullopt}},
      {"split after marker", {"Pos: 1f ( 4", "%) 3fps"}, {std::nullopt, " 4%"}},
      {"split inside marker", {"Pos: 1f", " ( 7%)"}, {std::nullopt, " 7%"}},
      {"split after f and blank", {"Pos: 1f ", "( 8%)"}, {std::nullopt, " 8%"}},
      {"split keeps blanks", {"9f ( ", "12%)"}, {std::nullopt, " 12%"}},
      {"nuls inside", {"1f\0 (\0 5%\0)"s}, {" 5%"}},
      {"unfinished tail waits for next",
       {"1f ( 1%) 2f ( 2", "%)"},
       {" 1%", " 2%"}},
      {"stale marker dropped when too long",
       {"f (" + std::string(300, 'x'), "y)"},
       {std::nullopt, std::nullopt}},
      {"each chunk on its own", {"1f ( 1%)", "2f ( 2%)", "tail"}, {" 1%", " 2%", std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scan(c.chunks), c.reported) << c.name;
  }
}

TEST(ProgressStatus, FramesTheProgressText) {
  EXPECT_EQ(ProgressStatus(" 4%"), "正在转换, 已转换 4%.");
  EXPECT_EQ(ProgressStatus(""), "正在转换, 已转换.");
}

}  // namespace
}  // namespace vorelda
