/*
 * Tests the helpers that turn raw encoder output chunks into progress text: NUL removal and blank
 * trimming, a ProgressScanner that is fed chunks in order and keeps text split across reads, the
 * whole-percent share of a clip, and the status sentence built around that text. The scanner keeps
 * state between calls, so each case builds a fresh one and feeds its chunks in sequence. Feed's
 * return value, Seconds and Latest are all read after that feeding.
 */
#include "encoder/chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vorelda {
namespace {

using namespace std::string_literals;

// Only NULs are dropped anywhere, and only spaces are trimmed, only at the ends. Tabs, CR and LF
// stay, and so do inner runs of spaces. In " \r\nPos: 1.0s \r" the leading space goes, but the
// trailing CR stops the trim at the right end.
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
  // StripNuls runs before Feed here, so these cases feed text without NULs. The Seconds and Latest
  // tests below feed the raw chunks instead.
  for (const auto& c : chunks) out.push_back(scanner.Feed(StripNuls(c)));
  return out;
}

// A marker is an 'f', optional blanks, then '('. The report is the text up to the next ')', with
// blanks kept. Feed returns nullopt until a close arrives. A partial marker or an open one is held
// for the next chunk, and only the first complete pair in a chunk is reported. A held tail of 300
// characters is dropped, so the later ')' reports nothing.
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

// Seconds is the number after "Pos:" on the same line as the reported marker, where lines end at
// CR or LF. A Pos on an earlier line, a reported line with no Pos, or a Pos with no number leaves
// it empty, as the second chunk of "no Pos on the line" shows after the first set 3.0. Text split
// inside the number or inside "Pos" is joined across chunks first.
TEST(ProgressScanner, KeepsThePosSecondsOfTheReportedLine) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::optional<double> seconds;  // after the last chunk
  };
  const Case cases[] = {
      {"one line", {"Pos:  12.3s    309f ( 4%) 9fps\r"}, 12.3},
      {"first line of a chunk is the one shown", {"Pos: 1.0s 25f ( 4%)\rPos: 2.0s 50f ( 9%)\r"}, 1.0},
      {"split before the marker", {"\rPos:  10", ".0s    250f (4", "6%)"}, 10.0},
      {"split inside Pos", {"Po", "s: 7.5s 9f ( 1%)"}, 7.5},
      {"no Pos on the line", {"Pos: 3.0s 1f ( 1%)\r", "\r 9f ( 2%)"}, std::nullopt},
      {"Pos of the line before does not count", {"Pos: 3.0s\n 9f ( 2%)"}, std::nullopt},
      {"no number", {"Pos: s 9f ( 2%)"}, std::nullopt},
  };
  for (const auto& c : cases) {
    ProgressScanner scanner;
    for (const auto& chunk : c.chunks) scanner.Feed(chunk);
    EXPECT_EQ(scanner.Seconds(), c.seconds) << c.name;
  }
}

// Latest differs from Feed's return: it is the last complete pair seen so far. For "1f (97%)\r2f
// (98%)\r3f (9" it is "98%", and a chunk with no pair leaves the previous value.
TEST(ProgressScanner, LatestIsTheNewestCompleteOne) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string latest;  // after the last chunk
  };
  const Case cases[] = {
      {"one line", {"Pos: 1.0s 25f (97%)\r"}, "97%"},
      {"the last of three", {"1f (97%)\r2f (98%)\r3f (99%)\r"}, "99%"},
      {"the last complete, not the one the read cut",
       {"1f (97%)\r2f (98%)\r3f (9"}, "98%"},
      {"completed by the next read", {"1f (97%)\r2f (9", "9%)\r"}, "99%"},
      {"a chunk without one keeps the one before", {"1f (97%)\r", "Exiting...\n"}, "97%"},
  };
  for (const Case& c : cases) {
    ProgressScanner scanner;
    for (const std::string& chunk : c.chunks) scanner.Feed(chunk);
    EXPECT_EQ(scanner.Latest(), c.latest) << c.name;
  }
}

// DropNuls compacts the buffer in place. The kept bytes move down to its start in their order, so
// the returned view begins at buffer.data(). Unlike CleanChunk, it keeps the blanks at both ends.
TEST(DropNuls, LeavesTheOtherBytesInOrderWhereTheyLie) {
  struct Case {
    std::string raw;
    std::string kept;
  };
  const Case cases[] = {
      {"abc", "abc"}, {"a\0b\0\0c"s, "abc"}, {"\0\0"s, ""}, {"", ""}, {" \0 x \r"s, "  x \r"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.raw;
    const std::string_view kept = DropNuls(buffer.data(), buffer.size());
    EXPECT_EQ(kept, c.kept) << "raw size " << c.raw.size();
    EXPECT_EQ(kept.data(), buffer.data());
  }
}

// The percent is seconds/length floored to a whole number and clamped to 0..100, and a one-digit
// figure gets a leading blank, the same shape the scanner reads. 0.49 of 10 is 4.9%, giving " 4%",
// and 599.9 of 600 gives "99%". A zero length, a negative time and NaN give " 0%", and anything at
// or past the end gives "100%".
TEST(ClipProgress, WholePercentOfTheClipWrittenLikeTheEncoders) {
  struct Case {
    double seconds, length;
    const char* text;
  };
  const Case cases[] = {
      {0, 10, " 0%"},      {0.49, 10, " 4%"},  {4.1, 10, "41%"},   {9.99, 10, "99%"},
      {10, 10, "100%"},    {10.1, 10, "100%"}, {1e300, 1, "100%"}, {-1, 10, " 0%"},
      {30, 600, " 5%"},    {599.9, 600, "99%"}, {1, 0, " 0%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClipProgress(c.seconds, c.length), c.text) << c.seconds << " of " << c.length;
  }
  EXPECT_EQ(ClipProgress(std::nan(""), 10), " 0%");
}

// The text is placed as it is between a fixed prefix and a full stop, so an empty text leaves just
// the prefix and the stop.
TEST(ProgressStatus, FramesTheProgressText) {
  EXPECT_EQ(ProgressStatus(" 4%"), "正在转换, 已转换 4%.");
  EXPECT_EQ(ProgressStatus(""), "正在转换, 已转换.");
}

}  // namespace
}  // namespace vorelda
