// The checks of typed values: each refusal names the field.
#include "setup/SetupChecks.h"

#include "foundation/LangConsts.h"
#include "support/PrivateHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Feeds typed text to CheckNumber, CheckPort and CheckFolder, which answer with an empty string
// for a good value and a message for a refused one. Number and folder refusals must start with the
// field name passed in and also cite the upper bound or the path. CheckFolder changes the disk as
// well: an accepted path exists afterwards.
TEST(SetupChecks, NumbersAndPortsOutsideTheirRangeAreRefusedByName) {
  ResetLangConsts();
  struct Case {
    const char *text;
    qint64 min, max;
    bool good;
  } cases[] = {{"5", 1, 60, true}, {"0", 1, 60, false}, {"61", 1, 60, false},
               {"", 0, 10, false}, {"x", 0, 10, false}, {" 7 ", 0, 10, true}};
  for (const Case &c : cases) {
    qint64 value = -1;
    const QString error = CheckNumber("Retry count", c.text, c.min, c.max, value);
    EXPECT_EQ(error.isEmpty(), c.good) << c.text;
    if (!c.good) {
      EXPECT_TRUE(error.startsWith("Retry count")) << qPrintable(error);
      EXPECT_TRUE(error.contains(QString::number(c.max))) << qPrintable(error);
    }
  }
  // The last argument decides whether an empty port is refused. The range doesn't depend on it: 0
  // and 65536 fail although the port is optional.
  EXPECT_TRUE(CheckPort("Port", "", false).isEmpty());
  EXPECT_FALSE(CheckPort("Port", "", true).isEmpty());
  EXPECT_FALSE(CheckPort("Port", "0", false).isEmpty());
  EXPECT_FALSE(CheckPort("Port", "65536", false).isEmpty());
  EXPECT_TRUE(CheckPort("Port", "65535", true).isEmpty());
}

TEST(SetupChecks, AFolderIsMadeOrRefusedByName) {
  PrivateHome home;
  const QString made = home.filePath("new/deeper");
  EXPECT_TRUE(CheckFolder("Default download folder", made).isEmpty());
  EXPECT_TRUE(QDir(made).exists());
  // A plain file stands where plain/sub needs a parent folder, so that folder can't be made.
  QFile file(home.filePath("plain"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString error = CheckFolder("Default download folder", home.filePath("plain/sub"));
  EXPECT_TRUE(error.startsWith("Default download folder")) << qPrintable(error);
  EXPECT_TRUE(error.contains("plain/sub")) << qPrintable(error);
}
