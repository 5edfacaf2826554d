// Qt's own texts follow the chosen language through the language change
// the program runs: the file dialog's buttons, the font dialog's labels,
// the shortcut names of menus ("Del"), the default captions of the
// program's message boxes. The network's error texts stay English, as the
// log that shows them.
#include "SmallWindowTestSupport.h"
#include "foundation/ui/LanguageHook.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/ShellSkins.h"
#include "shell/ui/SkinChooser.h"
#include "shell/ui/SkinFiles.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Switches the language by the same RunLanguageChange the program uses. The language is state of
// the whole process, so each test must leave it English for the next.
class QtTextsInLanguage : public ::testing::Test {
protected:
  void SetUp() override {
    // The language files are looked up from the program folder, so it has to be set before a test
    // changes to German.
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  }
  void TearDown() override {
    // Goes back through the full language change, since Qt's own texts were switched by it as well
    // as the program's.
    ASSERT_TRUE(RunLanguageChange(QStringLiteral("en"), &starter));
    smallwindows::backToEnglish();
  }

  QWidget starter;
};

// The texts of every label and button of a dialog.
QStringList dialogTexts(QWidget *dialog) {
  QStringList texts;
  for (QLabel *label : dialog->findChildren<QLabel *>()) {
    texts << label->text();
  }
  for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
    texts << button->text();
  }
  return texts;
}

// A file dialog has an Open or a Save button depending on its accept mode, so both are tried. With
// neither, the empty result fails the caller's comparison instead of dereferencing null.
QString acceptButtonText(QFileDialog &dialog) {
  auto *buttons = dialog.findChild<QDialogButtonBox *>();
  return buttons && buttons->button(QDialogButtonBox::Open)
             ? buttons->button(QDialogButtonBox::Open)->text()
         : buttons && buttons->button(QDialogButtonBox::Save)
             ? buttons->button(QDialogButtonBox::Save)->text()
             : QString();
}

} // namespace

TEST_F(QtTextsInLanguage, QtDialogsAndShortcutsFollowTheLanguage) {
  struct Case {
    const char *code;
    const char *open, *save, *deleteKey, *errorCaption, *warningCaption, *fontStyle, *fileName;
  };
  // The file name label is Qt's own translation; the rest the program's.
  const Case cases[] = {
      {"de", "Ö&ffnen", "&Speichern", "Entf", "Fehler", "Warnung", "Stil:", "Datei&name:"},
      {"en", "&Open", "&Save", "Del", "Error", "Warning", "Style:", "File &name:"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(RunLanguageChange(QString::fromLatin1(c.code), &starter));

    QFileDialog open(nullptr, QStringLiteral("x"), QDir::tempPath());
    // A native dialog has no Qt labels or buttons to read. The option is set before the child
    // widgets are looked up.
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    EXPECT_EQ(acceptButtonText(open), QString::fromUtf8(c.open));
    EXPECT_TRUE(dialogTexts(&open).contains(QString::fromUtf8(c.fileName)))
        << qPrintable(dialogTexts(&open).join(" | "));
    QFileDialog save(nullptr, QStringLiteral("x"), QDir::tempPath());
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(acceptButtonText(save), QString::fromUtf8(c.save));

    QFontDialog font;
    font.setOption(QFontDialog::DontUseNativeDialog);
    EXPECT_TRUE(dialogTexts(&font).contains(QString::fromUtf8(c.fontStyle)))
        << qPrintable(dialogTexts(&font).join(" | "));

    // Only NativeText is translated; PortableText would give "Del" in every language.
    EXPECT_EQ(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText),
              QString::fromUtf8(c.deleteKey));

    QWidget owner;
    // No caption is passed, so the title is the default one for the box's icon: the error caption
    // here, the warning caption for the next box.
    QMessageBox *error = ShowErrorBox(&owner, QStringLiteral("text"));
    EXPECT_EQ(error->windowTitle(), QString::fromUtf8(c.errorCaption));
    QMessageBox *warning =
        ShowErrorBox(&owner, QStringLiteral("text"), QString(), QMessageBox::Warning);
    EXPECT_EQ(warning->windowTitle(), QString::fromUtf8(c.warningCaption));

    // An error text of the network reaches the log: never translated.
    EXPECT_EQ(QCoreApplication::translate("QAbstractSocket", "Connection refused"),
              QStringLiteral("Connection refused"));
  }
}

TEST_F(QtTextsInLanguage, LogTextIsEnglishWhateverTheLanguage) {
  ASSERT_TRUE(RunLanguageChange(QStringLiteral("de"), &starter));
  EXPECT_EQ(LangText(LangConst::str_download_complete), QStringLiteral("Download abgeschlossen"));
  // The same constant read past the loaded language, while German is still active: this is the
  // text meant for the log.
  EXPECT_EQ(LangEnglish(LangConst::str_download_complete), QStringLiteral("Download complete"));
}

TEST_F(QtTextsInLanguage, SkinChooserPreviewsTheSkinInTheLanguage) {
  ASSERT_TRUE(RunLanguageChange(QStringLiteral("de"), &starter));
  QStringList skins;
  // The chooser gets the names in this order, so row i of its list stands for skins[i] in the loop
  // below.
  for (const SkinEntry &skin : BuiltInSkins()) {
    skins << skin.Name;
  }
  SkinChooser chooser(skins, 0);
  EXPECT_EQ(chooser.windowTitle(), QString::fromUtf8("Skin wählen"));
  EXPECT_EQ(chooser.preview()->title(), QStringLiteral("Vorschau"));
  auto *button = chooser.findChild<QPushButton *>(QStringLiteral("skin_preview_button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QString::fromUtf8("Schaltfläche"));
  auto *list = chooser.findChild<QListWidget *>();
  ASSERT_NE(list, nullptr);
  // Runs from the last row to the first because the chooser is opened on row 0: selecting that row
  // first would change nothing, whereas here it is reached from row 1.
  for (int i = int(skins.size()) - 1; i >= 0; --i) {
    list->setCurrentRow(i);
    EXPECT_EQ(chooser.chosen(), i);
    // The preview button must take the skin's palette as soon as the row changes, with no dialog
    // button pressed.
    EXPECT_EQ(button->palette().color(QPalette::Button),
              ShellSkinPalette(skins[i]).color(QPalette::Button))
        << qPrintable(skins[i]);
  }
}
