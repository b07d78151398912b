/*
 * Checks how the encoder's closing console output is read. ReadEncoderWords tells a finished run,
 * with or without an audio size, from one that could not write the output, recognise the input's
 * format or open the input. LastLines cuts such output down to its newest lines without the
 * progress lines. The fixtures are run endings whose progress lines end in a carriage return. Each
 * row checks all five fields, so a tail must raise its own flag and no other.
 */
#include "encoder/lastwords.h"

#include <gtest/gtest.h>

#include <string>

namespace vorelda {
namespace {

// The ends of real runs of the encoder, progress lines ended by CR.
const char kDone[] =
    "Pos:  19.9s    499f (99%)  0.00fps Trem:   0min   0mb  A-V:0.062 [234:117]\r"
    "Pos:  20.0s    500f (100%)  0.00fps Trem:   0min   0mb  A-V:0.062 [234:117]\r\n"
    "Flushing video frames.\n"
    "Writing index...\n"
    "Writing header...\n"
    "\n"
    "Video stream:  234.160 kbit/s  (29269 B/s)  size: 585399 bytes  20.000 secs  500 frames\n"
    "\n"
    "Audio stream:  117.484 kbit/s  (14685 B/s)  size: 294622 bytes  20.062 secs\n";
// A video summary with no audio line: summary is true while audioBytes stays empty.
const char kSilent[] =
    "Ignoring video stream!\nvideocodec: framecopy (160x120 0bpp fourcc=31564c46)\n\n\n"
    "Video stream:  229.470 kbit/s  (28683 B/s)  size: 143419 bytes  5.000 secs  125 frames\n";
const char kReadOnly[] =
    "File not found: 'ro/a.flv.mp3'\nFailed to open ro/a.flv.mp3.\n"
    "Cannot open output file 'ro/a.flv.mp3'.\n\nExiting...\n";
const char kText[] =
    "============ Sorry, this file format is not recognized/supported =============\n"
    "Cannot open demuxer.\n\nExiting...\n";
const char kMissing[] =
    "File not found: 'nope.flv'\nFailed to open nope.flv.\nCannot open file/device.\n\nExiting...\n";

TEST(ReadEncoderWords, TellsTheEndingsApart) {
  struct Case {
    const char* name;
    std::string tail;
    bool summary;
    std::optional<uint64_t> audio;
    bool output, format, input;
  };
  // The last three rows check the audio size. With no digits, or more than 64 bits of them, the
  // size stays empty instead of wrong, yet the summary is still seen. A final line without a
  // newline still counts.
  const Case cases[] = {
      {"finished", kDone, true, 294622, false, false, false},
      {"no sound track", kSilent, true, std::nullopt, false, false, false},
      {"read-only output", kReadOnly, false, std::nullopt, true, false, false},
      {"not a video", kText, false, std::nullopt, false, true, false},
      {"input missing", kMissing, false, std::nullopt, false, false, true},
      {"nothing", "", false, std::nullopt, false, false, false},
      {"audio size without digits", "Audio stream: 1 kbit/s size: bytes\n", true, std::nullopt,
       false, false, false},
      {"audio size beyond 64 bits", "Audio stream: size: 99999999999999999999999 bytes\n", true,
       std::nullopt, false, false, false},
      {"a clip started past the end", "Audio stream:  103.0 kbit/s  (12875 B/s)  size: 4378 bytes  0.340 secs",
       true, 4378, false, false, false},
  };
  for (const auto& c : cases) {
    EncoderWords w = ReadEncoderWords(c.tail);
    EXPECT_EQ(w.summary, c.summary) << c.name;
    EXPECT_EQ(w.audioBytes, c.audio) << c.name;
    EXPECT_EQ(w.outputUnwritable, c.output) << c.name;
    EXPECT_EQ(w.unknownFormat, c.format) << c.name;
    EXPECT_EQ(w.inputUnreadable, c.input) << c.name;
  }
}

TEST(LastLines, KeepsTheNewestWordsWithoutProgress) {
  // The two progress lines and the blank lines drop out, leaving five lines under the limit of 10,
  // joined without a trailing newline.
  EXPECT_EQ(LastLines(kDone, 10),
            "Flushing video frames.\nWriting index...\nWriting header...\n"
            "Video stream:  234.160 kbit/s  (29269 B/s)  size: 585399 bytes  20.000 secs  500 frames\n"
            "Audio stream:  117.484 kbit/s  (14685 B/s)  size: 294622 bytes  20.062 secs");
  EXPECT_EQ(LastLines(kMissing, 2), "Cannot open file/device.\nExiting...");
  EXPECT_EQ(LastLines("", 10), "");
  // Whitespace-only lines count as nothing, so a tail made only of them gives the empty string.
  EXPECT_EQ(LastLines("\r\n  \n\t\n", 10), "");
  // The kept output may begin inside a status line.
  EXPECT_EQ(LastLines("0.0s 1f ( 1%)  0.00fps Trem:\rPos: 1.0s 2f ( 2%)\rok", 10), "ok");
  std::string many;
  for (int i = 0; i < 30; ++i) many += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(LastLines(many, 3), "line 27\nline 28\nline 29");
}

}  // namespace
}  // namespace vorelda
