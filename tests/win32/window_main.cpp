// The Windows window tests' entry.
// 
// Arguments: vorelda.exe, the stand-in encoder, and where to save a
// screenshot of the window (BMP). Unix paths are taken through drive Z:.
#include "window_fixture.h"

using namespace vorelda::windowtest;


int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_vorelda = WindowsPath(argv[1]);
  if (argc > 2) g_encoder = WindowsPath(argv[2]);
  if (argc > 3) g_screenshot = WindowsPath(argv[3]);
  return RUN_ALL_TESTS();
}
