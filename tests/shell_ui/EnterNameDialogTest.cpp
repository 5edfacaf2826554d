// The "Enter name" window over its real widgets: the candidates it offers,
// the folders a name and a category give, the folder pickers, OK and Cancel
// with the previous names, rename mode, and its pictures in English and
// German.
#include "shell/ui/EnterNameDialog.h"

#include "SmallWindowTestSupport.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "shell/ui/MainQueueDialogs.h"
#include "support/TestWaits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace smallwindows;

namespace {

// Drives the naming window by its widgets and public methods, then the rename path that opens it
// as a modal dialog. The fixture supplies an input and a context; the window writes previous names
// into the fixture's history through a pointer, and asks a callback for folders instead of opening
// a real picker. The subject holds both a release name and the keyword "S01E", so a window opened
// on it starts with the TV category's folders. The last two tests use the global history and
// settings and put them back themselves.
const QString Subject = QStringLiteral(
    "Some.Show.S01E02.720p-GRP [01/20] - \"Some.Show.S01E02.720p-GRP.part01.rar\" yEnc");

class EnterName : public ::testing::Test {
protected:
  // Runs after a failed assertion too, so a German run cannot leave its language to the next test.
  void TearDown() override { backToEnglish(); }

  // The flags ask for the group in the download folder, but SeparateUnrarDir is not set here.
  // Paths that lack $GROUP, or an extraction folder equal to the download folder, are therefore
  // results of the window's rules and worth checking.
  TSelectNameDialogInput input() const {
    TSelectNameDialogInput in;
    in.Name = Subject;
    in.DownloadDir = QStringLiteral("/down");
    in.UnrarDir = QStringLiteral("/unpacked");
    in.AddNameToDownloadDir = true;
    in.AddNameToUnrarDir = true;
    in.ReleaseNameDefault = true;
    in.AddGroupToDownloadDir = true;
    in.Unrar = true;
    return in;
  }
  // The limit equals the number of names in history at the start, so one more new name must push
  // another out.
  EnterNameDialog::Context context() {
    EnterNameDialog::Context c;
    c.History = &history;
    c.HistoryLimit = 3;
    c.Categories = categories;
    // Each call is recorded as "title|start folder" and answered with nextFolder; an empty answer
    // stands for a cancelled picker.
    c.PickFolder = [this](const QString &title, const QString &start) {
      picked << title + QLatin1Char('|') + start;
      return nextFolder;
    };
    return c;
  }

  // The middle entry is the release name in lower case, so the OK test can tell replacing an entry
  // from adding a second one.
  QStringList history = {"older", "some.show.s01e02.720p-grp", "oldest"};
  // TV has two different folders, adds the name to the download folder alone and turns extraction
  // on. Pictures has the same folder twice, adds no name and turns extraction off.
  QList<TCategory> categories = {
      {"TV", "/tv", "/tv/unpacked", "S01E", true, true, false, false, false},
      {"Pictures", "/pics", "/pics", "holiday", false, false, false, false, false}};
  QStringList picked;
  QString nextFolder;
};

} // namespace

TEST_F(EnterName, OffersTheReleaseNameAndItsCategoryFolders) {
  EnterNameDialog dialog(input(), context());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter name"));
  QComboBox *name = dialog.name_combo();
  // The whole subject stays available as the first entry, while the box opens on the release name
  // taken out of it.
  EXPECT_EQ(name->itemText(0), Subject);
  EXPECT_EQ(name->currentText(), QStringLiteral("Some.Show.S01E02.720p-GRP"));
  // "S01E" is the TV category's keyword: its folders and flags apply.
  EXPECT_EQ(dialog.category_label()->text(), QStringLiteral("TV"));
  // The input asked for the group folder and for the name in the extraction folder; neither
  // appears, because the category's flags replace the input's.
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/tv/Some.Show.S01E02.720p-GRP/"));
  EXPECT_EQ(dialog.unrarPath(), QStringLiteral("/tv/unpacked/"));
  EXPECT_TRUE(dialog.unrar_panel()->isChecked());

  // A name of no category keeps the folders and shows "None".
  name->setEditText(QStringLiteral("My Name"));
  EXPECT_EQ(dialog.category_label()->text(), QStringLiteral("None"));
  // The base stays /tv from the category that applied before; it does not fall back to the input's
  // /down.
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/tv/My Name/"));
  // TV had left this box unticked, so one click ticks it. The group goes in front of the name and
  // stays the placeholder $GROUP.
  dialog.checkBox(QStringLiteral("download_group_checkbox"))->click();
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/tv/$GROUP/My Name/"));
  // A category whose folders are one makes the extraction folder follow.
  name->setEditText(QStringLiteral("holiday at the lake"));
  EXPECT_EQ(dialog.category_label()->text(), QStringLiteral("Pictures"));
  // The group box ticked above is overruled as well: Pictures gives its bare folder, with neither
  // $GROUP nor the name.
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/pics/"));
  EXPECT_EQ(dialog.unrarPath(), dialog.downloadPath());
  EXPECT_FALSE(dialog.unrar_panel()->isChecked());
}

TEST_F(EnterName, FolderPickersAndThePathsTheyGive) {
  TSelectNameDialogInput in = input();
  // Holds no category keyword, so the input's own folders and flags apply.
  in.Name = QStringLiteral("plain words");
  EnterNameDialog dialog(in, context());
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/down/$GROUP/plain words/"));
  EXPECT_EQ(dialog.unrarPath(), dialog.downloadPath()); // not apart yet
  nextFolder.clear();                                   // cancelled: nothing changes
  dialog.unrar_folder_buttonClick();
  EXPECT_EQ(dialog.unrarPath(), dialog.downloadPath());
  // The cancelled call still reached the picker, which shows that the unchanged path comes from
  // the empty answer.
  ASSERT_EQ(picked.size(), 1);
  EXPECT_TRUE(picked[0].startsWith(QStringLiteral("Select unrar folder|")));
  nextFolder = QStringLiteral("/elsewhere");
  dialog.unrar_folder_buttonClick();
  // The first folder picked sets the extraction folder apart from the download folder. The name is
  // added to it, but no group, as the input asks for the group in the download folder alone.
  EXPECT_EQ(dialog.unrarPath(), QStringLiteral("/elsewhere/plain words/"));
  nextFolder = QStringLiteral("/other");
  dialog.download_folder_buttonClick();
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/other/$GROUP/plain words/"));
  // Once apart, the extraction folder no longer follows a new download folder.
  EXPECT_EQ(dialog.unrarPath(), QStringLiteral("/elsewhere/plain words/"));
}

TEST_F(EnterName, OkKeepsTheNameAmongThePreviousNames) {
  EnterNameDialog dialog(input(), context());
  dialog.password_edit()->setText(QStringLiteral("secret"));
  // Enter in the name box presses OK.
  QTest::keyClick(dialog.name_combo()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const TSelectNameDialogResult r = dialog.values();
  EXPECT_EQ(r.Name, QStringLiteral("Some.Show.S01E02.720p-GRP"));
  // The result carries the finished path, with the name already joined to the category's folder.
  EXPECT_EQ(r.DownloadDir, QStringLiteral("/tv/Some.Show.S01E02.720p-GRP/"));
  EXPECT_EQ(r.UnrarDir, QStringLiteral("/tv/unpacked/"));
  EXPECT_TRUE(r.Unrar);
  EXPECT_EQ(r.Password, QStringLiteral("secret"));
  // The entry in another letter case is replaced and moves to the top.
  EXPECT_EQ(history, QStringList({"Some.Show.S01E02.720p-GRP", "older", "oldest"}));

  // A typed name with folder parts stays inside the folder.
  EnterNameDialog second(input(), context());
  second.name_combo()->setEditText(QStringLiteral("../../etc/passwd"));
  second.accept();
  // The slashes are dropped and the dots stay, so "../../etc/passwd" becomes one folder name that
  // cannot climb out of /tv.
  EXPECT_EQ(second.values().Name, QStringLiteral("....etcpasswd"));
  EXPECT_TRUE(second.values().DownloadDir.startsWith(QStringLiteral("/tv/")))
      << qPrintable(second.values().DownloadDir);
  EXPECT_EQ(history.size(), 3); // cut to the limit
  EXPECT_EQ(history.first(), QStringLiteral("....etcpasswd"));
}

TEST_F(EnterName, EscapeCancelsAndChangesNothing) {
  EnterNameDialog dialog(input(), context());
  // Sent to the edit field, where the focus would be, so the key has to get from there to the
  // window.
  QTest::keyClick(dialog.name_combo()->lineEdit(), Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(history, QStringList({"older", "some.show.s01e02.720p-grp", "oldest"}));
}

TEST_F(EnterName, PreviousNamesAndCategoriesMenus) {
  EnterNameDialog dialog(input(), context());
  ASSERT_TRUE(dialog.fillFavPopup());
  QList<QAction *> items = dialog.fav_popup()->actions();
  ASSERT_EQ(items.size(), 4); // three names and a separator
  EXPECT_EQ(items[2]->text(), QStringLiteral("oldest"));
  items[2]->trigger();
  EXPECT_EQ(dialog.name_combo()->currentText(), QStringLiteral("oldest"));
  EXPECT_EQ(history.first(), QStringLiteral("oldest"));
  // The chosen name trades places with the first one: older, X, oldest becomes oldest, X, older.
  // Moving it to the front would have left "older" at index 1. This happens at the choice, without
  // OK.
  EXPECT_EQ(history[2], QStringLiteral("older"));

  ASSERT_TRUE(dialog.fillCategoryPopup());
  // The entries follow the order of the categories, so index 1 is Pictures. It applies although
  // the name "oldest" does not hold its keyword.
  dialog.category_popup()->actions().at(1)->trigger();
  EXPECT_EQ(dialog.category_label()->text(), QStringLiteral("Pictures"));
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/pics/"));

  categories.clear();
  EnterNameDialog none(input(), context());
  EXPECT_FALSE(none.fillCategoryPopup()); // no categories: no menu
}

TEST_F(EnterName, RenameModeStartsWithTheCollection) {
  TSelectNameDialogInput in = input();
  in.RenameMode = true;
  in.Name = QStringLiteral("Queued Collection");
  // Makes the window take /unpacked as a folder of its own from the start, with no picker
  // involved.
  in.SeparateUnrarDir = true;
  in.AddGroupToUnrarDir = true;
  in.Password = QStringLiteral("pw");
  EnterNameDialog dialog(in, context());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename collection"));
  EXPECT_EQ(dialog.name_combo()->count(), 1);
  EXPECT_EQ(dialog.name_combo()->currentText(), QStringLiteral("Queued Collection"));
  // Both group flags are set in the input, so unticked boxes show that rename mode overrides them.
  EXPECT_FALSE(dialog.checkBox(QStringLiteral("download_group_checkbox"))->isChecked());
  EXPECT_FALSE(dialog.checkBox(QStringLiteral("unrar_group_checkbox"))->isChecked());
  EXPECT_EQ(dialog.downloadPath(), QStringLiteral("/down/Queued Collection/"));
  EXPECT_EQ(dialog.unrarPath(), QStringLiteral("/unpacked/Queued Collection/"));
  EXPECT_EQ(dialog.password_edit()->text(), QStringLiteral("pw"));
}

class EnterNameInLanguage : public EnterName, public ::testing::WithParamInterface<const char *> {};

TEST_P(EnterNameInLanguage, TextsAndPicture) {
  const QString language = QString::fromLatin1(GetParam());
  useLanguage(language);
  const bool german = language == QLatin1String("de");
  // Without categories the subject cannot match TV, and the label shows the translated word for
  // none.
  categories.clear();
  EnterNameDialog dialog(input(), context());
  EXPECT_EQ(dialog.windowTitle(),
            german ? QStringLiteral("Namen eingeben") : QStringLiteral("Enter name"));
  EXPECT_EQ(dialog.unrar_panel()->title(),
            german ? QStringLiteral("Entpacken nach") : QStringLiteral("Unrar to"));
  EXPECT_EQ(dialog.checkBox(QStringLiteral("download_NZB_checkbox"))->toolTip(),
            german ? QStringLiteral("NZB-Namen an den Download-Pfad anhängen")
                   : QStringLiteral("Add NZB name to download path"));
  EXPECT_EQ(dialog.category_label()->text(),
            german ? QStringLiteral("Keine") : QStringLiteral("None"));
  dialog.show();
  // The picture needs a window that is really on screen; its name ends in the language, so the two
  // runs keep separate files.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testWaitMs(5000)));
  takePicture(&dialog, QStringLiteral("enter_name_") + language);
}

INSTANTIATE_TEST_SUITE_P(Languages, EnterNameInLanguage, ::testing::Values("en", "de"));

TEST(MainQueueDialogs, RenameGoesThroughTheRenameWindow) {
  // This history is global: names left by another test would break the exact comparison at the
  // end, and it is cleared again there for the next test.
  AddToQueueHistory.clear();
  TRenameValues values;
  values.Name = QStringLiteral("Old Name");
  values.DownloadDir = QStringLiteral("/down/");
  values.AddNameToDownloadDir = true;
  values.UnrarDir = QStringLiteral("/unpacked/");
  values.Unpack = true;
  QString title;
  // Rename blocks until its window closes. The timer is set before the call and fires inside the
  // window's own event loop, where the window is the active modal widget.
  QTimer::singleShot(0, [&title] {
    auto *dialog = qobject_cast<EnterNameDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    EXPECT_EQ(dialog->downloadPath(), QStringLiteral("/down/Old Name/"));
    dialog->name_combo()->setEditText(QStringLiteral("New Name"));
    dialog->accept();
  });
  MainQueueDialogs dialogs;
  ASSERT_TRUE(dialogs.Rename(nullptr, values));
  EXPECT_EQ(title, QStringLiteral("Rename collection"));
  EXPECT_EQ(values.Name, QStringLiteral("New Name"));
  EXPECT_EQ(values.DownloadDir, QStringLiteral("/down/New Name/"));
  // The returned folder already ends in the new name. Were the flag still set, joining once more
  // would give /down/New Name/New Name/.
  EXPECT_FALSE(values.AddNameToDownloadDir);
  EXPECT_EQ(values.UnrarDir, QStringLiteral("/unpacked/"));
  EXPECT_TRUE(values.Unpack);
  EXPECT_EQ(AddToQueueHistory, QStringList({"New Name"}));
  AddToQueueHistory.clear();
}

// The rename window is the naming step's (ExecuteRename): the group flags
// of the settings travel with it, and its rename mode starts both
// "+Group name" boxes unticked whatever they say, so a rename never moves an
// existing collection under its group by itself; ticked by hand, the folder
// the window returns names the group ("$GROUP", which the rename replaces
// with the collection's group).
TEST(MainQueueDialogs, RenameStartsWithoutTheGroupFoldersAndTakesThemWhenTicked) {
  // The settings are global, so the whole structure is copied here and put back after the loop.
  const TOptions before = Options;
  for (const bool settingsSay : {true, false}) {
    SCOPED_TRACE(settingsSay);
    Options.BasedOnGroupName = settingsSay;
    Options.CreateDirGroupName = settingsSay;
    TRenameValues values;
    values.Name = QStringLiteral("Show");
    values.DownloadDir = QStringLiteral("/down/");
    values.UnrarDir = QStringLiteral("/unpacked/");
    // Both start as true, so the later checks for false pass only if the timer's code has really
    // read the boxes.
    bool downloadTicked = true;
    bool unrarTicked = true;
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<EnterNameDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      downloadTicked = dialog->checkBox(QStringLiteral("download_group_checkbox"))->isChecked();
      unrarTicked = dialog->checkBox(QStringLiteral("unrar_group_checkbox"))->isChecked();
      dialog->checkBox(QStringLiteral("download_group_checkbox"))->setChecked(true);
      dialog->accept();
    });
    MainQueueDialogs dialogs;
    ASSERT_TRUE(dialogs.Rename(nullptr, values));
    EXPECT_FALSE(downloadTicked);
    EXPECT_FALSE(unrarTicked);
    // The name is not asked for in the folder, so ticking the box adds $GROUP alone; the
    // extraction folder, whose box stays unticked, is unchanged.
    EXPECT_EQ(values.DownloadDir, QStringLiteral("/down/$GROUP/"))
        << qPrintable(values.DownloadDir);
    EXPECT_EQ(values.UnrarDir, QStringLiteral("/unpacked/"));
  }
  Options = before;
  AddToQueueHistory.clear();
}
