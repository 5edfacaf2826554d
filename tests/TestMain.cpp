#include "support/PassiveOpenMp.h"

#include <QApplication>

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

// One QApplication for the whole test program, offscreen unless the caller
// chose a platform (Xvfb runs set QT_QPA_PLATFORM=xcb).
int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Inherited by the par2 runs of the fixtures and of the program.
  letOpenMpThreadsSleepWhileTheyWait();
  ::testing::InitGoogleTest(&argc, argv);
  // What the web panes' browser needs before the application exists (the
  // suite runs as root on CI, where its sandbox cannot start).
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
