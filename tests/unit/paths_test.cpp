/*
 * Tests check how CarryPaths makes a job's paths fit a command line, and how TidyOutput and
 * RealNames clean up after it. FakeNames stands in for the volume: it maps each path to its short
 * form and byte count, and records the files it creates and removes. A name the system cannot pass
 * is replaced by its short form. An output that does not exist yet is first created empty, so that
 * it has a short form. A refusal must leave the volume's files as they were. After the run,
 * TidyOutput removes only an output that CarryPaths itself made and that stayed empty. RealNames
 * swaps short forms in the encoder's text back to the real names.
 */
#include "encoder/paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_names.h"

namespace vorelda {
namespace {

using testing::FakeNames;

// These paths hold non-ASCII characters, so unlike the plain names in the first test they go
// through short forms on the fake volume.
const std::string kFolder = "C:\\程序 🎵";
const std::string kInput = "C:\\V\\歌曲 🎵 한국어.flv";
const std::string kOutput = kInput + ".mp3";

// The trailing job fields are fixed, so only the input and output differ between tests.
EncoderJob Job(std::string input, std::string output) {
  return {std::move(input), std::move(output), 0, "1", "60"};
}

// The folder and the input with short forms; the output not there yet.
FakeNames Volume() {
  // Each entry holds {short form, bytes}. The folder has 0 bytes and the input has 3. The output
  // is absent, so CarryPaths has to create it.
  FakeNames names;
  names.files[kFolder] = {"C:\\____~1", 0};
  names.files[kInput] = {"C:\\V\\____~1.FLV", 3};
  return names;
}

// Plain names pass unchanged, leave shortToReal empty and create nothing. PassThroughNames passes
// even the non-ASCII names unchanged.
TEST(CarryPaths, NamesTheCommandLineCarriesStayAsTheyAre) {
  FakeNames names;
  CarriedPaths carried = CarryPaths("C:\\t", Job("C:\\v\\a.flv", "C:\\v\\a.flv.mp3"), names);
  EXPECT_EQ(carried.refusal, PathRefusal::None);
  EXPECT_EQ(carried.programFolder, "C:\\t");
  EXPECT_EQ(carried.job.input, "C:\\v\\a.flv");
  EXPECT_EQ(carried.job.output, "C:\\v\\a.flv.mp3");
  EXPECT_TRUE(carried.shortToReal.empty());
  EXPECT_TRUE(names.created.empty());

  // Where the system passes every name (POSIX exec, a UTF-8 code page),
  // nothing is looked up.
  CarriedPaths any = CarryPaths(kFolder, Job(kInput, kOutput), PassThroughNames());
  EXPECT_EQ(any.refusal, PathRefusal::None);
  EXPECT_EQ(any.programFolder, kFolder);
  EXPECT_EQ(any.job.input, kInput);
  EXPECT_EQ(any.job.output, kOutput);
}

TEST(CarryPaths, OtherNamesGoByTheirShortForms) {
  FakeNames names = Volume();
  CarriedPaths carried = CarryPaths(kFolder, Job(kInput, kOutput), names);
  ASSERT_EQ(carried.refusal, PathRefusal::None);
  EXPECT_EQ(carried.programFolder, "C:\\____~1");
  EXPECT_EQ(carried.job.input, "C:\\V\\____~1.FLV");
  // NEW~1.MP3 is the short form the fake gives a newly created file.
  EXPECT_EQ(carried.job.output, "C:\\V\\NEW~1.MP3");
  // The output had to be made, empty, to have a short form.
  EXPECT_EQ(names.created, std::vector<std::string>{kOutput});
  EXPECT_EQ(carried.madeOutput, kOutput);
  // The command line appends mencoder.exe to the folder's short form and quotes each path.
  EXPECT_EQ(MakeCmdLine(carried.programFolder, carried.job),
            "\"C:\\____~1\\mencoder.exe\" -oac mp3lame -ovc copy -of rawaudio "
            "\"C:\\V\\____~1.FLV\"  -o \"C:\\V\\NEW~1.MP3\"");

  // An output that is there already is the user's: used, not made.
  FakeNames again = Volume();
  // An existing 500-byte output keeps its own short form and is never counted as made.
  again.files[kOutput] = {"C:\\V\\____~2.MP3", 500};
  CarriedPaths existing = CarryPaths(kFolder, Job(kInput, kOutput), again);
  EXPECT_EQ(existing.job.output, "C:\\V\\____~2.MP3");
  EXPECT_TRUE(existing.madeOutput.empty());
  EXPECT_TRUE(again.created.empty());
}

// A short form holding a character the code page lacks counts as no short name at all. Where the
// output was created before a later refusal, the unchanged key set shows it was removed again.
TEST(CarryPaths, RefusalsLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::function<void(FakeNames&)> volume;
    PathRefusal refusal;
    std::string refused;
  };
  const Case cases[] = {
      {"the program's folder keeps no short name",
       [](FakeNames& n) { n.files[kFolder].shortForm.clear(); }, PathRefusal::NoShortName, kFolder},
      {"the input keeps no short name",
       [](FakeNames& n) { n.files[kInput].shortForm.clear(); }, PathRefusal::NoShortName, kInput},
      {"a short form with a character the code page lacks",
       [](FakeNames& n) { n.files[kInput].shortForm = "C:\\V\\É~1.FLV"; },
       PathRefusal::NoShortName, kInput},
      {"the input is not there", [](FakeNames& n) { n.files.erase(kInput); },
       PathRefusal::InputMissing, kInput},
      {"the output cannot be made", [](FakeNames& n) { n.canCreate = false; },
       PathRefusal::OutputUnwritable, kOutput},
      {"the new output keeps no short name", [](FakeNames& n) { n.shortFormOfNew.clear(); },
       PathRefusal::NoShortName, kOutput},
      {"the user's output keeps no short name",
       [](FakeNames& n) { n.files[kOutput] = {"", 0}; }, PathRefusal::NoShortName, kOutput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNames names = Volume();
    c.volume(names);
    // Only the file names before and after are compared; sizes are not.
    const auto before = names.files;
    CarriedPaths carried = CarryPaths(kFolder, Job(kInput, kOutput), names);
    EXPECT_EQ(carried.refusal, c.refusal);
    EXPECT_EQ(carried.refused, c.refused);
    EXPECT_TRUE(carried.madeOutput.empty());
    std::vector<std::string> left;
    for (const auto& f : names.files) left.push_back(f.first);
    std::vector<std::string> was;
    for (const auto& f : before) was.push_back(f.first);
    EXPECT_EQ(left, was) << "a file appeared or went";
  }
}

// The made output is removed when it still has 0 bytes and kept when it has 4096. An existing
// empty output of the user's is never removed.
TEST(CarryPaths, TheMadeOutputGoesOnlyWhenItStayedEmpty) {
  for (uint64_t written : {uint64_t{0}, uint64_t{4096}}) {
    FakeNames names = Volume();
    CarriedPaths carried = CarryPaths(kFolder, Job(kInput, kOutput), names);
    // This simulates the encoder writing into the made output after CarryPaths returns.
    names.files[kOutput].bytes = written;  // what the encoder wrote
    TidyOutput(carried, names);
    EXPECT_EQ(names.files.count(kOutput), written == 0 ? 0u : 1u) << written;
  }
  // The user's empty file stays whatever the run did.
  FakeNames names = Volume();
  names.files[kOutput] = {"C:\\V\\____~2.MP3", 0};
  TidyOutput(CarryPaths(kFolder, Job(kInput, kOutput), names), names);
  EXPECT_EQ(names.files.count(kOutput), 1u);
  EXPECT_TRUE(names.removed.empty());
}

// "C:\\____~1" is a prefix of both file keys, yet each file maps to its own real name, so the full
// keys win over the folder's. A path with no key of its own, such as mencoder.exe, still gets the
// real folder through the prefix.
TEST(RealNames, ShortFormsInTheEncodersWordsBecomeTheRealNames) {
  CarriedPaths carried;
  carried.shortToReal = {{"C:\\____~1", kFolder},
                         {"C:\\____~1\\____~2.FLV", "C:\\程序 🎵\\歌.flv"},
                         {"C:\\____~1\\____~3.MP3", "C:\\程序 🎵\\歌.flv.mp3"}};
  EXPECT_EQ(RealNames("File not found: 'C:\\____~1\\____~2.FLV'\n"
                      "Cannot open output file 'C:\\____~1\\____~3.MP3'.\n"
                      "C:\\____~1\\mencoder.exe",
                      carried),
            "File not found: 'C:\\程序 🎵\\歌.flv'\n"
            "Cannot open output file 'C:\\程序 🎵\\歌.flv.mp3'.\n"
            "C:\\程序 🎵\\mencoder.exe");
  // Text with no short form, and an empty map, both pass through unchanged.
  EXPECT_EQ(RealNames("nothing to swap", carried), "nothing to swap");
  EXPECT_EQ(RealNames("C:\\____~1", CarriedPaths{}), "C:\\____~1");
}

}  // namespace
}  // namespace vorelda
