/*
 * Two small language files are written to a temporary folder, the shared LanguageManager is
 * pointed at it, and RunLanguageChange is expected to carry the texts to the open windows. An
 * entry's key joins a section, a component's object name and a property, so the names given to the
 * child widgets here must match those in the files. A LanguageHook ties a window to this: it
 * applies the window's section and then lets the window rebuild the texts it composes itself. The
 * manager and the named strings outlive a test, so the fixture clears both before and after each
 * one.
 */
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/LanguageHook.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>

namespace {

// A window of class "TTestForm": a label, a combo box with a chosen entry, a
// tab sheet, a tree with two columns and an action with a shortcut; its
// refresh builds a text from a translatable string.
class TestForm : public QWidget {
public:
  // The hook comes last because it already translates while it is being constructed: a form made
  // after a change has its new title without being shown. The section property and the named
  // children must therefore exist by then. The property is needed because this class is called
  // TestForm, while the files use sections such as TTestForm.
  explicit TestForm(const char *section = "TTestForm") {
    setProperty("languageSection", section);
    setWindowTitle("Window");
    auto *layout = new QVBoxLayout(this);
    label = new QLabel("Label", this);
    label->setObjectName("info_label");
    combo = new QComboBox(this);
    combo->setObjectName("what_combo");
    combo->addItems({"subject", "poster"});
    // The second entry is chosen on purpose: refilling a combo box by clearing it would fall back
    // to index 0, which the test could not tell from a kept choice if the first entry were
    // selected.
    combo->setCurrentIndex(1);
    tabs = new QTabWidget(this);
    auto *sheet = new QWidget;
    // The name belongs to the page, not to the tab widget; the log_tabsheet.Caption entry has to
    // end up as the text of the tab that holds this page.
    sheet->setObjectName("log_tabsheet");
    tabs->addTab(sheet, "Log");
    tree = new QTreeView(this);
    tree->setObjectName("logtree");
    auto *model = new QStandardItemModel(0, 2, tree);
    model->setHorizontalHeaderLabels({"Time", "Text"});
    tree->setModel(model);
    action = new QAction("Find", this);
    action->setObjectName("find_action");
    addAction(action);
    for (QWidget *w : std::initializer_list<QWidget *>{label, combo, tabs, tree}) {
      layout->addWidget(w);
    }
    hook = new LanguageHook(this, [this] { built = LangText(LangConst::str_yes); });
  }
  QString header(int column) const {
    return tree->model()->headerData(column, Qt::Horizontal).toString();
  }

  QLabel *label;
  QComboBox *combo;
  QTabWidget *tabs;
  QTreeView *tree;
  QAction *action;
  LanguageHook *hook;
  QString built;
};

class LanguageBroadcast : public ::testing::Test {
protected:
  // The language files have to be in place before a test calls RunLanguageChange, which finds them
  // by language code in the lang folder below the program folder.
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    QDir(m_dir.path()).mkdir("lang");
    // The doubled backslash puts a backslash and an n into the file, not a line break, so both
    // combo entries stay on one line. The missing_button entry names no child of the form. The
    // tree column is written as Header.Columns[1] here and as Columns[1] in the English file; both
    // forms must reach the same header.
    write("german.de.zdk", "[Zendrik]\nlanguagename=Deutsch\n"
                           "[constants]\nstr_yes=Ja\n"
                           "[TTestForm]\n"
                           "self.Caption=Fenster\n"
                           "info_label.Caption=Hinweis\n"
                           "info_label.Hint=Ein Hinweis\n"
                           "what_combo.Items.Text=Betreff\\nAbsender\n"
                           "log_tabsheet.Caption=Protokoll\n"
                           "logtree.Header.Columns[1].Text=Meldung\n"
                           "find_action.ShortCut=Ctrl+F\n"
                           "missing_button.Caption=ignored\n"
                           "[TOtherForm]\nself.Caption=Anderes\n");
    write("english.en.zdk", "[constants]\nstr_yes=Yes\n"
                            "[TTestForm]\nself.Caption=Window\ninfo_label.Caption=Label\n"
                            "what_combo.Items.Text=subject\\nposter\n"
                            "log_tabsheet.Caption=Log\nlogtree.Columns[1].Text=Text\n"
                            "[TOtherForm]\nself.Caption=Other\n");
    LanguageManager.setProgramFolder(m_dir.path());
    LanguageManager.ClearStrings(true, true, true);
    ResetLangConsts();
  }
  // Runs before m_dir is destroyed and its folder deleted, so the manager no longer points at a
  // folder that is about to vanish.
  void TearDown() override {
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.setProgramFolder(QString());
    ResetLangConsts();
  }
  // A failing ASSERT leaves only this helper, not the caller, so the calling test carries on with
  // the file missing.
  void write(const QString &name, const QByteArray &text) {
    QFile f(QDir(m_dir.path()).filePath("lang/" + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  QTemporaryDir m_dir;
};

TEST_F(LanguageBroadcast, ChangeReachesOpenWindowsAndLaterOnes) {
  auto first = std::make_unique<TestForm>();
  auto other = std::make_unique<TestForm>("TOtherForm");
  EXPECT_EQ(first->windowTitle(), "Window");

  QString errors;
  ASSERT_TRUE(RunLanguageChange("de", nullptr, &errors));
  // No error is expected even though the German file has an entry for missing_button: a component
  // the window lacks is passed over silently.
  EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors);
  EXPECT_EQ(first->windowTitle(), "Fenster");
  EXPECT_EQ(first->label->text(), "Hinweis");
  EXPECT_EQ(first->label->toolTip(), "Ein Hinweis");
  EXPECT_EQ(first->combo->itemText(0), "Betreff");
  EXPECT_EQ(first->combo->currentIndex(), 1); // the chosen entry survives new items
  EXPECT_EQ(first->tabs->tabText(0), "Protokoll");
  EXPECT_EQ(first->header(1), "Meldung");
  EXPECT_EQ(first->action->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(first->built, "Ja");
  EXPECT_EQ(other->windowTitle(), "Anderes");
  // The named strings are gone from the manager, the window entries stay.
  EXPECT_TRUE(LanguageManager.Constants.isEmpty());

  // A window made after the change starts in the new language.
  auto later = std::make_unique<TestForm>();
  EXPECT_EQ(later->windowTitle(), "Fenster");
  EXPECT_EQ(later->built, "Ja");

  ASSERT_TRUE(RunLanguageChange("en", first.get(), &errors));
  // The form made after the first change is registered like the others, so it must follow the
  // second change as well.
  for (TestForm *w : {first.get(), later.get()}) {
    EXPECT_EQ(w->windowTitle(), "Window");
    EXPECT_EQ(w->header(1), "Text");
    EXPECT_EQ(w->built, "Yes");
  }
  EXPECT_EQ(other->windowTitle(), "Other");
}

// The owned dialog is both a child of the main form and a top-level window, so a walk over
// top-level windows and a walk over children would each find it. Two refreshes for two hooks show
// that neither window is handled twice.
TEST_F(LanguageBroadcast, EmbeddedAndOwnedWindowsAreReachedOnce) {
  TestForm main;
  int refreshes = 0;
  auto *embedded = new QWidget(main.tabs->widget(0));
  embedded->setProperty("languageSection", "TOtherForm");
  new LanguageHook(embedded, [&] { ++refreshes; });
  auto *owned = new QWidget(&main, Qt::Dialog); // a top-level window of its own
  owned->setProperty("languageSection", "TOtherForm");
  new LanguageHook(owned, [&] { ++refreshes; });
  // Constructing a hook may already run its refresh, so counting starts only here.
  refreshes = 0;
  ASSERT_TRUE(RunLanguageChange("de", &main));
  EXPECT_EQ(embedded->windowTitle(), "Anderes");
  EXPECT_EQ(owned->windowTitle(), "Anderes");
  EXPECT_EQ(refreshes, 2);
}

// A base class that hooks its windows in its constructor, where the window
// still has the base's class name; its subclass is named like the section.
class HookingBase : public QWidget {
  Q_OBJECT
public:
  // While this constructor runs, the object's meta-object is still that of HookingBase, so a
  // section looked up by class name now would not be TTestForm. No languageSection property is set
  // to help.
  HookingBase() {
    label = new QLabel("Label", this);
    label->setObjectName("info_label");
    new LanguageHook(this);
  }
  QLabel *label;
};

// Q_OBJECT is required here although nothing is added: without it the meta-object would keep
// reporting the base's class name and the section would not be found.
class TTestForm : public HookingBase {
  Q_OBJECT
};

// Made in a base class's constructor, the hook translates the window under
// its own class's section once it shows.
TEST_F(LanguageBroadcast, AWindowHookedByItsBaseClassGetsItsOwnSectionWhenShown) {
  ASSERT_TRUE(RunLanguageChange("de", nullptr));
  TTestForm form;
  form.show();
  EXPECT_EQ(form.windowTitle(), "Fenster");
  EXPECT_EQ(form.label->text(), "Hinweis");
}

// The failed change must leave the German texts in place, both in the window and in the named
// strings, rather than clearing them before the new language is known to exist.
TEST_F(LanguageBroadcast, MissingLanguageChangesNothing) {
  TestForm form;
  ASSERT_TRUE(RunLanguageChange("de", &form));
  QString errors;
  EXPECT_FALSE(RunLanguageChange("xx", &form, &errors));
  EXPECT_EQ(errors, "Language not found");
  EXPECT_EQ(form.windowTitle(), "Fenster");
  EXPECT_EQ(LangText(LangConst::str_yes), "Ja");
}

// The second file carries the code de too, so it is read along with the German one, whose title
// must still arrive. Each bad entry is reported under its full key in capitals.
TEST_F(LanguageBroadcast, BadEntriesAreReportedAndTheRestApplied) {
  write("bad.de.lngu", "[TTestForm]\n"
                       "find_action.ShortCut=Ctrl+Nonsense+Key\n"
                       "logtree.Columns[7].Text=Too far\n"
                       "info_label.Font.Size=huge\n"
                       "info_label.Enabled=0\n"
                       "what_combo.Items[x].Text=nothing\n");
  TestForm form;
  QString errors;
  ASSERT_TRUE(RunLanguageChange("de", &form, &errors));
  EXPECT_EQ(form.windowTitle(), "Fenster");
  EXPECT_TRUE(form.label->isEnabled()); // only texts and sizes can be set
  for (const char *key : {"TTESTFORM.FIND_ACTION.SHORTCUT", "TTESTFORM.LOGTREE.COLUMNS[7].TEXT",
                          "TTESTFORM.INFO_LABEL.FONT.SIZE", "TTESTFORM.INFO_LABEL.ENABLED"}) {
    EXPECT_TRUE(errors.contains(QStringLiteral("TLanguageManager (%1):\n      ").arg(key)))
        << key << "\n"
        << qPrintable(errors);
  }
  // Two entries are skipped without a report: one whose item index is not a number, and one for a
  // component the form does not have.
  EXPECT_FALSE(errors.contains("ITEMS[X]"));
  EXPECT_FALSE(errors.contains("MISSING_BUTTON"));
}

} // namespace

#include "LanguageBroadcastTest.moc"
