// Reliability of the Linux window over long use: a flood of output and two
// hundred runs keep memory, descriptors and processes bounded.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

TEST_F(Reliability, FloodOfOutputKeepsMemoryBounded) {
  StandIn("flood");
  setenv("RELIABILITY_MB", "100", 1);
  Fields(dir / "in.flv", dir / "in.flv.mp3");
  form->record = false;
#ifdef VORELDA_ASAN
  // AddressSanitizer holds freed blocks back (its quarantine), so the
  // resident size grows with all that was ever freed. Its count of the heap
  // in use, taken at every status update, is what must stay bounded here.
  long before = static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
  long peak = before;
  form->onStatus = [&](const std::string&) {
    peak = std::max(peak, static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024));
  };
  EXPECT_EQ(Start(), kDone);
#else
  long before = StatusKb("VmRSS");
  WriteFile("/proc/self/clear_refs", "5");  // restart the peak (VmHWM) from now
  EXPECT_EQ(Start(), kDone);
  long peak = StatusKb("VmHWM");
#endif
  RecordProperty("growth_kb", std::to_string(peak - before));
  EXPECT_GT(form->count, 1000) << "progress was shown all along";
  EXPECT_LT(peak - before, 20 * 1024) << "kB above the memory in use before the run";
}

// ---------------------------------------------------------------------------
// Long use: many runs in one window leave nothing behind.

TEST_F(Reliability, TwoHundredRunsLeakNothing) {
  StandIn("quick");
  std::string output = dir / "in.flv.mp3";
  Fields(dir / "in.flv", output);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Start(), kDone);  // warm up Qt's own resources
  ASSERT_TRUE(NoChildrenWithin(2));
  size_t fdsBefore = OpenFds();

  int failed = 0;
  for (int i = 0; i < 200; ++i) failed += Start() != kDone;
  EXPECT_EQ(failed, 0);

  EXPECT_LE(OpenFds(), fdsBefore);
  EXPECT_TRUE(OwnZombies().empty());
  EXPECT_TRUE(LiveChildren().empty());
  EXPECT_EQ(ReadFile(output), "ID3-stand-in-audio");
}

}  // namespace
}  // namespace vorelda::reliability
