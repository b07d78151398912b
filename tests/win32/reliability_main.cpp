// The Windows reliability tests' entry.
// 
// Arguments: vorelda.exe, fake_mencoder.exe, reliability_encoder.exe.
#include "reliability_fixture.h"

using namespace vorelda::reliability;


int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_programs.vorelda = WindowsPath(argv[1]);
  if (argc > 2) g_programs.fake = WindowsPath(argv[2]);
  if (argc > 3) g_programs.misbehaving = WindowsPath(argv[3]);
  return RUN_ALL_TESTS();
}
