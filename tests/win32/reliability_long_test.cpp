// Reliability of the Windows program over long use: a flood of output and two
// hundred runs leak no memory, handle or process.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

TEST_F(Reliability, FloodOfOutputKeepsMemoryBounded) {
  // 40 MB: twice the bound, yet a run of under a minute under Wine, where
  // each 256-byte read costs a few system calls.
  app_.Use(Encoder::Fake, "flood:40");
  ASSERT_TRUE(app_.Launch());
  app_.SetPaths(app_.File(L"in.flv"), app_.File(L"in.flv.mp3"));
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app_.Pid());
  ASSERT_NE(h, nullptr);
  PROCESS_MEMORY_COUNTERS m;
  ZeroMemory(&m, sizeof(m));
  ASSERT_TRUE(GetProcessMemoryInfo(h, &m, sizeof(m)));
  const SIZE_T workingBefore = m.WorkingSetSize;
  const SIZE_T pagefileBefore = m.PagefileUsage;
  SIZE_T workingMax = workingBefore;
  SIZE_T pagefileMax = pagefileBefore;

  DWORD began = GetTickCount();
  app_.PostStart();
  bool ended = WaitFor([&] {
    PROCESS_MEMORY_COUNTERS now;
    ZeroMemory(&now, sizeof(now));
    if (GetProcessMemoryInfo(h, &now, sizeof(now))) {
      workingMax = std::max({workingMax, now.WorkingSetSize, now.PeakWorkingSetSize});
      pagefileMax = std::max(pagefileMax, now.PagefileUsage);
    }
    return IsFinal(app_.Status());
  }, 170000);
  CloseHandle(h);
  ASSERT_TRUE(ended) << "the flood did not end";
  EXPECT_EQ(app_.Status(), kDone);
  RecordProperty("flood_ms", static_cast<int>(GetTickCount() - began));
  RecordProperty("working_set_growth_kb", static_cast<int>((workingMax - workingBefore) / 1024));
  RecordProperty("pagefile_growth_kb", static_cast<int>((pagefileMax - pagefileBefore) / 1024));
  EXPECT_LT(workingMax - workingBefore, 20u << 20);
  EXPECT_LT(pagefileMax - pagefileBefore, 20u << 20);
}

// ---------------------------------------------------------------------------
// Long use.

// The lowest free slot of the program's handle table: a handle put there
// and taken back at once. Handles that leak fill the low slots, so it climbs.
// (Wine reports no handle count for a process.)
uintptr_t LowestFreeHandle(HANDLE target) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE there = nullptr;
  DuplicateHandle(GetCurrentProcess(), event, target, &there, 0, FALSE, DUPLICATE_SAME_ACCESS);
  CloseHandle(event);
  if (there) DuplicateHandle(target, there, nullptr, nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE);
  return reinterpret_cast<uintptr_t>(there);
}

TEST_F(Reliability, TwoHundredRunsLeakNothing) {
  SetEnvironmentVariableW(L"VORELDA_FAKE_ARGS", nullptr);
  ASSERT_TRUE(app_.Launch());
  std::wstring output = app_.File(L"in.flv.mp3");
  app_.SetPaths(app_.File(L"in.flv"), output);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(app_.RunToEnd(), kDone);  // the first runs load DLLs
  HANDLE h = OpenProcess(PROCESS_DUP_HANDLE | SYNCHRONIZE, FALSE, app_.Pid());
  ASSERT_NE(h, nullptr);
  const uintptr_t before = LowestFreeHandle(h);
  ASSERT_NE(before, 0u);

  DWORD began = GetTickCount();
  int failed = 0;
  for (int i = 0; i < 200; ++i) failed += app_.RunToEnd() != kDone;
  EXPECT_EQ(failed, 0);
  RecordProperty("ms_per_run", static_cast<int>((GetTickCount() - began) / 200));

  const uintptr_t after = LowestFreeHandle(h);
  RecordProperty("lowest_free_handle_before", static_cast<int>(before));
  RecordProperty("lowest_free_handle_after", static_cast<int>(after));
  EXPECT_LE(after, before + 8 * sizeof(HANDLE)) << "handles leak";

  // The measure sees a leak: 32 handles left in the program move it.
  std::vector<HANDLE> planted;
  for (int i = 0; i < 32; ++i) {
    HANDLE there = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), h, &there, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    planted.push_back(there);
  }
  EXPECT_GE(LowestFreeHandle(h), after + 16 * sizeof(HANDLE));
  for (HANDLE there : planted)
    DuplicateHandle(h, there, nullptr, nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE);
  CloseHandle(h);

  EXPECT_TRUE(app_.OwnEncoders().empty());
  EXPECT_TRUE(Exists(output));
}

}  // namespace
}  // namespace vorelda::reliability
