#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

// One QApplication for the whole test program, offscreen unless the caller
// chose a platform (Xvfb runs set QT_QPA_PLATFORM=xcb).
int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
