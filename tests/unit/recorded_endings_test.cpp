// The endings recorded from the real encoders, Debian's and the Windows
// build the zip ships (tests/win32/fixtures), read as the program reads
// them: the same ending gives the same status on both, and the tooltip's
// last lines carry neither progress lines nor stray carriage returns (the
// Windows encoder ends its lines with CR LF, and a status line with CR CR LF).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "encoder/lastwords.h"
#include "window/controller.h"

namespace vorelda {
namespace {

std::string Recording(const std::string& name) {
  std::ifstream in(std::string(VORELDA_FIXTURES) + "/mencoder-" + name + ".txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RecordedEndings, BothEncodersEndWithTheSameStatus) {
  const struct {
    const char* name;
    int exitCode;
    FileFacts linuxOutput;  // what each run left
    FileFacts windowsOutput;
    const char* status;
  } cases[] = {
      {"notvideo", 1, {}, {}, "转换失败!!! 无法识别的视频格式"},
      {"missing", 1, {}, {}, "转换失败!!! 无法打开输入视频"},
      {"readonly", 1, {}, {}, "转换失败!!! 无法写入输出文件"},
      {"nosound", 0, {FileState::Empty, 0}, {FileState::Empty, 0}, "转换失败!!! 视频没有音轨"},
      {"diskfull", 0, {FileState::HasData, 102400}, {FileState::HasData, 102400},
       "转换失败!!! 输出不完整, 磁盘可能已满"},
      // The Windows build decodes MP3 sound with FFmpeg, as mono: a smaller file.
      {"clip", 0, {FileState::HasData, 145876}, {FileState::HasData, 78681}, "转换完成!!!"},
  };
  for (const auto& c : cases) {
    for (const char* build : {"", "win32-"}) {
      SCOPED_TRACE(std::string(build) + c.name);
      RunOutcome run;
      run.end = RunEnd::OutputEnded;
      run.exit.kind = ChildExit::Exited;
      run.exit.code = c.exitCode;
      run.tail = Recording(build + std::string(c.name));
      ASSERT_FALSE(run.tail.empty()) << "no recording";
      const FileFacts& output = *build ? c.windowsOutput : c.linuxOutput;
      EXPECT_EQ(Controller::FinalStatus(false, run, output), c.status);

      std::string tip = LastLines(run.tail, kTipLines);
      EXPECT_FALSE(tip.empty());
      EXPECT_EQ(tip.find('\r'), std::string::npos);
      EXPECT_EQ(tip.find("Pos:"), std::string::npos);
      EXPECT_EQ(tip.find("\n\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vorelda
