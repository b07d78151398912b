// The reliability tests' entry: one QApplication for every case.
#include "reliability_fixture.h"

using namespace vorelda::reliability;


int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // The app must not quit when a test closes its window.
  app.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
