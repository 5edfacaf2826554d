// Every settings file the program writes keeps each value whole: a folder
// name, a command or a text that holds a line break, a NUL, a section or a
// key look-alike reads back as the one value it was, and never becomes keys
// or sections of its own (PAR2cmdpath, say, the program post-processing
// runs). Through the program's own writers and readers, on real files.
#include "explorer/ui/TExplorerform.h"
#include "foundation/ConfigFile.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "search/ui/TBinsearchform.h"
#include "support/PrivateHome.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Injection = QStringLiteral("/tmp/a\n[PAR2]\nPAR2cmdpath=/tmp/evil\r\n");

// The values of every case; NUL cannot be in a folder name.
QStringList values(bool folderName) {
  QStringList v = {QStringLiteral("line\nbreak"), QStringLiteral("cr\rlf\r\n"),
                   QStringLiteral("[PAR2]"), QStringLiteral("key=value"), Injection};
  if (!folderName) {
    v << QString::fromUtf16(u"nul\0byte", 8);
  }
  return v;
}

// Every key of every section, as the file holds them.
QStringList keysOf(const QString &path) {
  IniFile ini;
  EXPECT_TRUE(ini.load(path));
  QStringList keys;
  for (const QString &section : ini.sections()) {
    for (const QString &key : ini.keys(section)) {
      keys << section + QLatin1Char('/') + key;
    }
  }
  return keys;
}

class SettingsFiles : public ::testing::Test {
protected:
  QString misc() const { return home.filePath(QStringLiteral("misc")); }
  PrivateHome home;
};

// config.zdk: the string settings a user types, pastes or picks.
TEST_F(SettingsFiles, ConfigKeepsEveryStringSettingWhole) {
  QString TOptions::*const fields[] = {
      &TOptions::DownloadDir,       &TOptions::NZBDir,
      &TOptions::UnrarDifferentDir, &TOptions::DefaultExecuteCommand,
      &TOptions::PathToPlayerExe,   &TOptions::OnFinishedDownload,
      &TOptions::HTTPProxy_address, &TOptions::HTTPProxy_username,
      &TOptions::Proxy_address,     &TOptions::Proxy_username};
  QDir().mkpath(misc());
  const QString path = misc() + QStringLiteral("/config.zdk");
  TOptions plain;
  ASSERT_TRUE(ConfigFile(plain).CFG_save(misc(), QStringLiteral("config.zdk")));
  const QStringList plainKeys = keysOf(path);
  for (const QString &value : values(false)) {
    SCOPED_TRACE(value.toStdString());
    TOptions written;
    for (auto field : fields) {
      written.*field = value;
    }
    ASSERT_TRUE(ConfigFile(written).CFG_save(misc(), QStringLiteral("config.zdk")));
    TOptions read;
    ASSERT_TRUE(ConfigFile(read).CFG_load(path));
    for (auto field : fields) {
      EXPECT_EQ(read.*field, value);
    }
    EXPECT_EQ(read.PAR2cmdpath, TOptions().PAR2cmdpath);
    EXPECT_EQ(keysOf(path), plainKeys);
  }
}

// explorer_tab.zdk: the folder the explorer shows, named as the file system
// allows (a line break included).
TEST_F(SettingsFiles, ExplorerKeepsItsFolderWhole) {
  ExplorerHost host;
  host.Settings = &Options;
  host.MiscFolder = misc();
  QDir().mkpath(misc());
  for (const QString &value : values(true)) {
    SCOPED_TRACE(value.toStdString());
    const QString folder = home.filePath(QStringLiteral("browse/")) + QString(value).remove('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    {
      TExplorerform tab(host);
      ASSERT_TRUE(tab.browseTo(folder));
      tab.SaveSettings(true);
    }
    TExplorerform again(host);
    again.LoadSettings(true);
    EXPECT_EQ(QDir(again.currentFolder()).absolutePath(), QDir(folder).absolutePath());
    const QStringList keys = keysOf(misc() + QStringLiteral("/explorer_tab.zdk"));
    EXPECT_FALSE(keys.contains(QStringLiteral("PAR2/PAR2cmdpath")));
    EXPECT_EQ(keys.filter(QStringLiteral("ExplorerFolder")).size(), 1);
  }
}

// A search tab's file: the service address it keeps (a hand-edited one
// included) and its search history, whose items are stored without their
// line breaks.
TEST_F(SettingsFiles, SearchTabKeepsItsValuesWhole) {
  SearchTabHost host;
  host.Settings = &Options;
  host.MiscFolder = misc();
  QDir().mkpath(misc());
  const QString path = misc() + QStringLiteral("/") + TBinsearchform::settingsFileName();
  for (const QString &value : values(false)) {
    SCOPED_TRACE(value.toStdString());
    QFile::remove(path);
    {
      TBinsearchform tab(host);
      tab.LoadSettings(true);
      tab.SaveSettings(true);
    }
    const QStringList plainKeys = keysOf(path);
    {
      TBinsearchform tab(host);
      tab.LoadSettings(true);
      tab.setServiceUrl(value);
      tab.searchBox()->addItem(value);
      tab.SaveSettings(true);
    }
    TBinsearchform again(host);
    again.LoadSettings(true);
    EXPECT_EQ(again.serviceUrl(), value);
    ASSERT_EQ(again.searchBox()->count(), 1);
    QString oneLine = value;
    oneLine.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    EXPECT_EQ(again.searchBox()->itemText(0), oneLine.trimmed());
    EXPECT_EQ(keysOf(path), plainKeys);
  }
}

} // namespace
