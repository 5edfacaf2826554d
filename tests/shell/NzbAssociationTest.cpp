// The .nzb association in a private XDG data and config home: written when
// missing, written again when the open command changes, removed when
// switched off with the user's other defaults kept, and a write that fails
// reported; a program installed with its desktop entry makes that entry the
// default instead of writing its own, unless the desktop cannot find it or
// double-clicked NZBs are queued paused.
#include "shell/NzbAssociation.h"

#include "support/PrivateHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class NzbAssociationFiles : public ::testing::Test {
protected:
  PrivateHome home;
  NzbAssociation association{QStringLiteral("/opt/zen drik/zendrik")};
};

TEST_F(NzbAssociationFiles, WrittenWhenMissingAgainWhenChangedRemovedWhenOff) {
  EXPECT_TRUE(association.mimePackageFile().startsWith(home.filePath("xdg")));
  EXPECT_TRUE(association.mimeAppsFile().startsWith(home.filePath("config")));
  // Another program's default stays whatever happens to ours.
  QDir().mkpath(home.filePath("config"));
  {
    QFile list(association.mimeAppsFile());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\n"
               "application/x-nzb=other.desktop;\n");
  }
  EXPECT_FALSE(association.present(false));
  QString error;
  ASSERT_TRUE(UpdateNzbAssociation(association, true, false, &error)) << qPrintable(error);
  EXPECT_TRUE(association.present(false));
  EXPECT_FALSE(association.present(true));
  const QByteArray entry = fileBytes(association.desktopFile());
  EXPECT_TRUE(entry.contains("Exec=\"/opt/zen drik/zendrik\" %f\n")) << entry.constData();
  EXPECT_TRUE(entry.contains("MimeType=application/x-nzb;\n"));
  EXPECT_TRUE(fileBytes(association.mimePackageFile()).contains("<glob pattern=\"*.nzb\"/>"));
  EXPECT_EQ(fileBytes(association.mimeAppsFile()),
            "[Default Applications]\napplication/x-nzb=zendrik-nzb.desktop\n"
            "text/plain=editor.desktop\n[Added Associations]\napplication/x-nzb=other.desktop;\n");

  // A double-clicked NZB queued paused: the open command changes.
  ASSERT_TRUE(UpdateNzbAssociation(association, true, true, &error));
  EXPECT_TRUE(association.present(true));
  EXPECT_TRUE(
      fileBytes(association.desktopFile()).contains("Exec=\"/opt/zen drik/zendrik\" /p:%f\n"));

  ASSERT_TRUE(UpdateNzbAssociation(association, false, true, &error)) << qPrintable(error);
  EXPECT_FALSE(QFileInfo::exists(association.desktopFile()));
  EXPECT_FALSE(QFileInfo::exists(association.mimePackageFile()));
  EXPECT_EQ(fileBytes(association.mimeAppsFile()),
            "[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\n"
            "application/x-nzb=other.desktop;\n");
}

TEST_F(NzbAssociationFiles, SwitchedOffItTakesOutOnlyItsOwnDefault) {
  struct TCase {
    const char *later; // the .nzb default another program set after ours
    const char *left;  // the .nzb default once ours is switched off
  };
  const TCase cases[] = {
      {"application/x-nzb=other.desktop", "application/x-nzb=other.desktop\n"},
      {"application/x-nzb=zendrik-nzb.desktop;other.desktop;",
       "application/x-nzb=other.desktop;\n"},
      {"application/x-nzb=zendrik-nzb.desktop", ""},
  };
  for (const TCase &c : cases) {
    QString error;
    ASSERT_TRUE(UpdateNzbAssociation(association, true, false, &error)) << qPrintable(error);
    {
      QFile list(association.mimeAppsFile());
      ASSERT_TRUE(list.open(QIODevice::WriteOnly));
      list.write(QByteArray("[Default Applications]\n") + c.later +
                 "\ntext/plain=editor.desktop\n");
    }
    ASSERT_TRUE(UpdateNzbAssociation(association, false, false, &error)) << qPrintable(error);
    EXPECT_EQ(fileBytes(association.mimeAppsFile()),
              QByteArray("[Default Applications]\n") + c.left + "text/plain=editor.desktop\n")
        << c.later;
  }
}

TEST_F(NzbAssociationFiles, ProgramPathIsQuotedForTheDesktopEntry) {
  const NzbAssociation odd(QStringLiteral("/a\"b/$c`d\\e/100%/zendrik"));
  EXPECT_TRUE(odd.desktopEntry(false).contains(
      QStringLiteral("Exec=\"/a\\\\\"b/\\\\$c\\\\`d\\\\\\\\e/100%%/zendrik\" %f\n")))
      << qPrintable(odd.desktopEntry(false));
  // A folder name with a line break stays in the Exec value: the entry keeps
  // its keys, and no line of it comes from the name.
  const NzbAssociation broken(QStringLiteral("/opt/x\nTerminal=true\r\n[Other]/zendrik"));
  const QString entry = broken.desktopEntry(false);
  EXPECT_TRUE(
      entry.contains(QStringLiteral("Exec=\"/opt/x\\nTerminal=true\\r\\n[Other]/zendrik\" %f\n")))
      << qPrintable(entry);
  EXPECT_EQ(entry.count(QLatin1Char('\n')), 8);
  EXPECT_FALSE(entry.contains(QStringLiteral("\nTerminal=true\n")));
  EXPECT_FALSE(entry.contains(QLatin1Char('\r')));
}

TEST_F(NzbAssociationFiles, FailedWriteIsReported) {
  // "applications" is a file: no desktop entry can be made below it.
  QDir().mkpath(home.filePath("xdg"));
  QFile blocker(home.filePath("xdg/applications"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  EXPECT_FALSE(UpdateNzbAssociation(association, true, false, &error));
  EXPECT_TRUE(error.contains("zendrik-nzb.desktop")) << qPrintable(error);
}

// An installed tree P/bin/zendrik with P/share/applications/<id>.desktop,
// and XDG_DATA_DIRS naming P/share (or not) while it lives.
class InstalledTree {
public:
  explicit InstalledTree(bool onDataDirs) : m_saved(qgetenv("XDG_DATA_DIRS")) {
    QDir().mkpath(m_prefix.filePath("bin"));
    QDir().mkpath(m_prefix.filePath("share/applications"));
    writeFile(m_prefix.filePath("bin/zendrik"), "");
    writeFile(m_prefix.filePath("share/applications/org.zendrik.Zendrik.desktop"),
              "[Desktop Entry]\nType=Application\nName=Zendrik\nExec=zendrik %F\n");
    qputenv("XDG_DATA_DIRS",
            (onDataDirs ? m_prefix.filePath("share") : m_prefix.filePath("none")).toLocal8Bit());
  }
  ~InstalledTree() { qputenv("XDG_DATA_DIRS", m_saved); }
  QString program() const { return m_prefix.filePath("bin/zendrik"); }

private:
  static void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(bytes);
    }
  }
  QTemporaryDir m_prefix;
  QByteArray m_saved;
};

TEST_F(NzbAssociationFiles, InstalledProgramMakesItsInstalledEntryTheDefault) {
  InstalledTree tree(true);
  const NzbAssociation installed(tree.program());
  EXPECT_EQ(installed.defaultEntry(false), QStringLiteral("org.zendrik.Zendrik.desktop"));
  // What a run from the build folder wrote before goes: it would shadow the
  // installed entry.
  QString error;
  ASSERT_TRUE(UpdateNzbAssociation(association, true, false, &error)) << qPrintable(error);
  ASSERT_TRUE(QFileInfo::exists(installed.desktopFile()));
  EXPECT_FALSE(installed.present(false));
  ASSERT_TRUE(UpdateNzbAssociation(installed, true, false, &error)) << qPrintable(error);
  EXPECT_TRUE(installed.present(false));
  EXPECT_FALSE(QFileInfo::exists(installed.desktopFile()));
  EXPECT_FALSE(QFileInfo::exists(installed.mimePackageFile()));
  EXPECT_EQ(fileBytes(installed.mimeAppsFile()),
            "[Default Applications]\napplication/x-nzb=org.zendrik.Zendrik.desktop\n");

  // Queued paused: the installed entry cannot say "/p:", so ours opens them.
  ASSERT_TRUE(UpdateNzbAssociation(installed, true, true, &error)) << qPrintable(error);
  EXPECT_TRUE(installed.present(true));
  EXPECT_TRUE(fileBytes(installed.desktopFile()).contains(" /p:%f\n"));
  EXPECT_EQ(fileBytes(installed.mimeAppsFile()),
            "[Default Applications]\napplication/x-nzb=zendrik-nzb.desktop\n");
  ASSERT_TRUE(UpdateNzbAssociation(installed, true, false, &error)) << qPrintable(error);
  EXPECT_TRUE(installed.present(false));
  EXPECT_FALSE(QFileInfo::exists(installed.desktopFile()));

  // Switched off: the installed entry is no longer the default, another
  // program's entry stays.
  {
    QFile list(installed.mimeAppsFile());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(
        "[Default Applications]\napplication/x-nzb=org.zendrik.Zendrik.desktop;other.desktop;\n");
  }
  ASSERT_TRUE(UpdateNzbAssociation(installed, false, false, &error)) << qPrintable(error);
  EXPECT_EQ(fileBytes(installed.mimeAppsFile()),
            "[Default Applications]\napplication/x-nzb=other.desktop;\n");
}

TEST_F(NzbAssociationFiles, InstalledEntryTheDesktopCannotFindIsNotUsed) {
  InstalledTree tree(false);
  const NzbAssociation installed(tree.program());
  EXPECT_TRUE(NzbAssociation::installedEntry(tree.program()).isEmpty());
  QString error;
  ASSERT_TRUE(UpdateNzbAssociation(installed, true, false, &error)) << qPrintable(error);
  EXPECT_TRUE(QFileInfo::exists(installed.desktopFile()));
  EXPECT_TRUE(
      fileBytes(installed.mimeAppsFile()).contains("application/x-nzb=zendrik-nzb.desktop\n"));
}

} // namespace
