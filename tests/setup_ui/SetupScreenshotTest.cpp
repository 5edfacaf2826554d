// Pictures of every page of the options dialog and of the categories dialog,
// in English and German, saved as PNG files under <build>/screenshots. Each
// page is checked to show its controls: every one has room for its text,
// none covers another or runs out of the page to the right, and the
// picture holds more than one colour where each stands.
#include "BuildPaths.h"
#include "SetupFixture.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/LanguageHook.h"
#include "setup/ui/CategoriesDialog.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QTreeWidget>

namespace {

using screenshots::screenshotPath;

int colourCount(const QImage &image) {
  return screenshots::colourCount(image, 3);
}

bool isControl(const QWidget *w) {
  return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
         qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
         qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
         qobject_cast<const QLabel *>(w);
}

// The controls of a page, without the parts of a control (the line edit of a
// spin box, the buttons of a view) and without those the page hides.
QList<QWidget *> controlsOf(QWidget *content) {
  QList<QWidget *> out;
  for (QWidget *w : content->findChildren<QWidget *>()) {
    if (!isControl(w) || !w->isVisibleTo(content)) {
      continue;
    }
    bool part = false;
    for (QWidget *p = w->parentWidget(); p && p != content; p = p->parentWidget()) {
      part = part || (isControl(p) && !qobject_cast<QLabel *>(p));
    }
    if (!part) {
      out << w;
    }
  }
  return out;
}

// What keeps a page from showing its controls, one line per fault.
QStringList pageFaults(QScrollArea *page) {
  QStringList faults;
  QWidget *content = page->widget();
  const QImage picture = page->grab().toImage();
  const int width = page->viewport()->width();
  const QList<QWidget *> controls = controlsOf(content);
  if (controls.isEmpty()) {
    faults << QStringLiteral("no controls");
  }
  QList<QPair<QWidget *, QRect>> placed;
  for (QWidget *w : controls) {
    const QString name = w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName();
    const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
    if (r.isEmpty()) {
      faults << name + QStringLiteral(" has no size");
      continue;
    }
    if (r.right() >= width) {
      faults << name + QStringLiteral(" runs out of the page");
    }
    const auto *label = qobject_cast<QLabel *>(w);
    const bool text = label ? !label->text().isEmpty() && !label->wordWrap()
                            : qobject_cast<QAbstractButton *>(w) != nullptr;
    if (text && w->sizeHint().width() > w->width()) {
      faults << name + QStringLiteral(" cuts its text");
    }
    for (const auto &[other, o] : placed) {
      // A shared edge of a pixel is a grid line, not a cover.
      const QRect both = r & o;
      if (both.width() > 1 && both.height() > 1 && !w->isAncestorOf(other) &&
          !other->isAncestorOf(w)) {
        faults << name + QStringLiteral(" covers ") + other->objectName();
      }
    }
    placed.append({w, r});
    // Where it stands in the picture (the part scrolled into view) there is
    // more than the background.
    const QRect seen = QRect(w->mapTo(page, QPoint(0, 0)), w->size()) & picture.rect();
    if (!seen.isEmpty() && (!label || !label->text().isEmpty()) &&
        screenshots::colourCount(picture.copy(seen), 1) < 2) {
      faults << name + QStringLiteral(" does not show in the picture");
    }
  }
  return faults;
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
      auto *page = qobject_cast<QScrollArea *>(dialog->page(node));
      ASSERT_NE(page, nullptr);
      const QStringList faults = pageFaults(page);
      EXPECT_TRUE(faults.isEmpty())
          << qPrintable(code + QLatin1Char(' ') + title + QStringLiteral(": ") +
                        faults.join(QStringLiteral("; ")));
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
