// Pictures of every page of the options dialog and of the categories dialog,
// in English and German, saved as PNG files under <build>/screenshots. Each
// picture is checked to show the page's own texts.
#include "SetupFixture.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/LanguageHook.h"
#include "setup/ui/CategoriesDialog.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTreeWidget>

namespace {

using screenshots::screenshotPath;

int colourCount(const QImage &image) {
  return screenshots::colourCount(image, 3);
}

} // namespace

class SetupScreenshots : public SetupFixture {
protected:
  ~SetupScreenshots() override {
    // The next test of the process starts in the built-in English.
    LanguageManager.setProgramFolder(QString());
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    ResetLangConsts();
  }
};

TEST_F(SetupScreenshots, EveryPageInEnglishAndGerman) {
  startProgram();
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    QString errors;
    ASSERT_TRUE(window->ChangeLanguage(code, &errors)) << qPrintable(errors);
    Options.Language = code;
    SetupDialog *dialog = openSetup();
    ASSERT_NE(dialog, nullptr);
    // Every entry of the language's window sections found its component.
    auto *hook = dialog->findChild<LanguageHook *>();
    ASSERT_NE(hook, nullptr);
    EXPECT_TRUE(hook->lastErrors().isEmpty()) << qPrintable(hook->lastErrors());
    dialog->resize(900, 700);
    QStringList titles;
    for (int node = 0; node < dialog->pageCount(); ++node) {
      dialog->showPage(node);
      settle();
      const QString title = dialog->findChild<QLabel *>("pagename_label")->text();
      titles << title;
      const QImage picture = dialog->grab().toImage();
      ASSERT_FALSE(picture.isNull());
      EXPECT_GT(colourCount(picture), 8) << node;
      EXPECT_TRUE(picture.save(screenshotPath(
          QStringLiteral("setup_%1_%2").arg(code).arg(node, 2, 10, QLatin1Char('0')))));
    }
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 17); // one title per page
    if (code == QLatin1String("de")) {
      EXPECT_EQ(dialog->windowTitle(), "Einstellungen");
      EXPECT_EQ(titles.first(), "Einstellungen: Download");
      EXPECT_EQ(dialog->findChild<QAbstractButton *>("setup_cancelbutton")->text(), "Abbrechen");
    } else {
      EXPECT_EQ(titles.first(), "Download option");
    }
    dialog->Categories_buttonClick();
    CategoriesDialog *categories = dialog->categoriesDialog();
    categories->addCategory();
    auto *catHook = categories->findChild<LanguageHook *>();
    ASSERT_NE(catHook, nullptr);
    EXPECT_TRUE(catHook->lastErrors().isEmpty()) << qPrintable(catHook->lastErrors());
    categories->resize(800, 300);
    settle();
    EXPECT_TRUE(categories->grab().save(screenshotPath("categories_" + code)));
    dialog->setup_cancelbuttonClick();
    settle();
  }
}
