// A settings file checked before it is read: the ends a file is cut at
// (inside its last line, at nothing) are damage, and what the program
// writes back is every whole line of it.
#include "foundation/SettingsFileDamage.h"

#include "foundation/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CutCase {
  const char *name;
  QByteArray text;
  const char *damage;     // empty: whole
  QByteArray writtenBack; // what the file holds afterwards
};

const CutCase CutCases[] = {
    {"Whole", "[A]\r\nK=1\r\nL=2\r\n", "", "[A]\r\nK=1\r\nL=2\r\n"},
    {"CutInsideTheLastLine", "[A]\r\nK=1\r\nL=23",
     "it ends inside line 3, which was not read (its setting L)", "[A]\r\nK=1\r\n"},
    {"CutInsideAKey", "[A]\nK=1\nLon", "it ends inside line 3, which was not read", "[A]\nK=1\n"},
    {"OnlyItsLineFeedMissing", "[A]\r\nK=1\r", "", "[A]\r\nK=1\r"},
    {"Empty", "", "it is empty", ""},
    {"CutAfterADamagedLine", "[A]\nK=1\nnonsense\nL=2",
     "line 3: not a setting; it ends inside line 4, which was not read (its setting L)",
     "[A]\nK=1\n"},
};

class SettingsFileCut : public testing::TestWithParam<CutCase> {};

TEST_P(SettingsFileCut, IsToldFromAWholeOne) {
  const CutCase &c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath("config.zdk");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(c.text);
  file.close();
  const TSettingsDamage damage = KeepDamagedSettingsFile(path);
  EXPECT_EQ(damage.Damage, QString::fromLatin1(c.damage));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), c.writtenBack);
  if (damage.damaged()) {
    EXPECT_EQ(damage.KeptAs, path + ".bad");
    QFile kept(damage.KeptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsFileCut, testing::ValuesIn(CutCases),
                         [](const testing::TestParamInfo<CutCase> &info) {
                           return std::string(info.param.name);
                         });

// What the program writes ends with a line end, even where the file it
// read had none: the next start does not take it for a cut one.
TEST(SettingsFileCut, TheProgramEndsTheLastLineItWrites) {
  IniFile ini;
  ini.setData("[A]\nK=1");
  ini.writeString("A", "L", "2");
  EXPECT_EQ(ini.toData(), QByteArray("[A]\nK=1\nL=2\n"));
}

} // namespace
