// MP3s from the real encoder get the header players read their length
// from: the length a player shows is the true one, the frames behind the
// header are the encoder's own, and a file the header cannot be given to
// stays exactly as the encoder left it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mp3/infoheader.h"
#include "encoder_fixtures.h"

namespace vorelda {
namespace {

using testing::AudioSeconds;
using testing::Capture;
using testing::ListDir;
using testing::MakeVideo;
using testing::ShellQuote;
using testing::SmallDisk;
using testing::TempDir;
namespace fs = std::filesystem;

// A 20-second video with sound, made once for the suite.
std::string Video() {
  std::string dir = VORELDA_FIXTURE_DIR;
  fs::create_directories(dir);
  std::string path = dir + "/mp3header-20s.flv";
  return MakeVideo(path, 20) ? path : std::string();
}

// The encoder's MP3 of the video, as Start has it made ("" for the whole).
bool Encode(const std::string& video, const std::string& mp3, const std::string& clip = "") {
  std::string cmd = "mencoder " + ShellQuote(video) + " -oac mp3lame -ovc copy -of rawaudio " +
                    clip + " -o " + ShellQuote(mp3) + " </dev/null >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 && fs::exists(mp3);
}

// The length players show: ffprobe's format duration, which for a file
// without a header is a guess from its first frame.
double ShownSeconds(const std::string& path) {
  return std::strtod(Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                             ShellQuote(path) + " 2>/dev/null")
                         .c_str(),
                     nullptr);
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

HeaderResult AddHeader(const std::string& path) {
  EncoderTag tag;
  tag.name = "LAME3.100";
  tag.delay = 576;
  return AddInfoHeader(*NewMp3Files(), path, tag);
}

TEST(Mp3Header, PlayersShowTheTrueLengthAndTheFramesStayTheEncoders) {
  const std::string video = Video();
  ASSERT_FALSE(video.empty());
  TempDir dir;
  const struct {
    const char* name;
    const char* clip;
    double seconds;
  } cases[] = {{"whole", "", 20.06}, {"clip", "-ss 5 -endpos 7", 7.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string raw = dir / (std::string(c.name) + "-raw.mp3");
    const std::string mp3 = dir / (std::string(c.name) + ".mp3");
    ASSERT_TRUE(Encode(video, raw, c.clip));
    fs::copy_file(raw, mp3);
    const double decoded = AudioSeconds(raw);
    EXPECT_NEAR(decoded, c.seconds, 0.05);
    // Without the header a player is off by a tenth of a second or more.
    EXPECT_GT(std::abs(ShownSeconds(raw) - decoded), 0.1);

    ASSERT_EQ(AddHeader(mp3), HeaderResult::Written);
    EXPECT_NEAR(ShownSeconds(mp3), decoded, 0.05);
    EXPECT_NEAR(AudioSeconds(mp3), decoded, 0.05) << "the header frame plays as nothing";

    const std::string before = Bytes(raw);
    const std::string after = Bytes(mp3);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(36, 4), "Xing");  // the encoder's rate varies
    EXPECT_TRUE(after.compare(after.size() - before.size(), before.size(), before) == 0)
        << "the frames behind the header are not the encoder's";
    EXPECT_EQ(fs::status(mp3).permissions(), fs::status(raw).permissions());
    // Done once: a second time finds the header.
    EXPECT_EQ(AddHeader(mp3), HeaderResult::HasHeader);
    EXPECT_EQ(Bytes(mp3), after);
  }
}

TEST(Mp3Header, FilesItCannotTakeAreLeftUntouched) {
  const std::string video = Video();
  ASSERT_FALSE(video.empty());
  TempDir dir;
  const std::string raw = dir / "raw.mp3";
  ASSERT_TRUE(Encode(video, raw, "-ss 5 -endpos 4"));
  const std::string audio = Bytes(raw);

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"last frame cut short", audio.substr(0, audio.size() - 100)},
      {"garbage", std::string(20000, 'G')},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string mp3 = folder / "out.mp3";
    Put(mp3, c.bytes);
    EXPECT_EQ(AddHeader(mp3), HeaderResult::NotCleanAudio);
    EXPECT_TRUE(Bytes(mp3) == c.bytes);
    EXPECT_EQ(ListDir(folder.path()), std::vector<std::string>{"out.mp3"});
  }
}

TEST(Mp3Header, ReadOnlyFolderOrFullDiskLeavesTheFileUntouched) {
  const std::string video = Video();
  ASSERT_FALSE(video.empty());
  TempDir dir;
  const std::string raw = dir / "raw.mp3";
  ASSERT_TRUE(Encode(video, raw));
  const std::string audio = Bytes(raw);

  {
    SCOPED_TRACE("read-only folder");
    const std::string ro = dir / "ro";
    fs::create_directories(ro);
    SmallDisk disk(ro, 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.error();
    Put(ro + "/out.mp3", audio);
    ASSERT_TRUE(disk.MakeReadOnly()) << disk.error();
    EXPECT_EQ(AddHeader(ro + "/out.mp3"), HeaderResult::WriteFailed);
    EXPECT_TRUE(Bytes(ro + "/out.mp3") == audio);
    EXPECT_EQ(ListDir(ro), std::vector<std::string>{"out.mp3"});
  }
  {
    SCOPED_TRACE("full disk");
    // Room for the encoder's file and half of a second one.
    const std::string small = dir / "small";
    fs::create_directories(small);
    SmallDisk disk(small, (audio.size() * 3 / 2 / 4096 + 1) * 4096);
    ASSERT_TRUE(disk.mounted()) << disk.error();
    Put(small + "/out.mp3", audio);
    ASSERT_EQ(fs::file_size(small + "/out.mp3"), audio.size());
    EXPECT_EQ(AddHeader(small + "/out.mp3"), HeaderResult::WriteFailed);
    EXPECT_TRUE(Bytes(small + "/out.mp3") == audio);
    EXPECT_EQ(ListDir(small), std::vector<std::string>{"out.mp3"})
        << "the partial new file is gone";
  }
}

TEST(Mp3Header, ALinkIsNotReplacedByAFile) {
  const std::string video = Video();
  ASSERT_FALSE(video.empty());
  TempDir dir;
  const std::string target = dir / "target.mp3";
  ASSERT_TRUE(Encode(video, target, "-ss 5 -endpos 3"));
  const std::string audio = Bytes(target);
  const std::string link = dir / "link.mp3";
  fs::create_symlink(target, link);
  EXPECT_EQ(AddHeader(link), HeaderResult::ReadFailed);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(Bytes(target) == audio);
}

}  // namespace
}  // namespace vorelda
