// The queue's one-line input (the unrar password, the collection's name...):
// wide enough that the window manager shows its whole title, and the typed
// text comes back on OK only.
#include "engine/ui/QueueViewDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct EnterTextCase {
  const char *caption;
  const char *prompt;
  bool password;
  bool accept;
};

class EnterTextDialog : public ::testing::TestWithParam<EnterTextCase> {};

TEST_P(EnterTextDialog, ShowsItsWholeTitleAndReturnsTheTextOnOk) {
  const EnterTextCase c = GetParam();
  const QString caption = QString::fromUtf8(c.caption);
  QString title;
  int width = 0;
  int titleText = 0;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    width = dialog->width();
    QFont bold = dialog->font();
    bold.setBold(true);
    titleText = QFontMetrics(bold).horizontalAdvance(title);
    echo = dialog->textEchoMode();
    dialog->setTextValue(QStringLiteral("typed"));
    c.accept ? dialog->accept() : dialog->reject();
  });
  QString text = QStringLiteral("before");
  QueueViewDialogs dialogs;
  const bool ok =
      dialogs.EnterText(nullptr, caption, QString::fromUtf8(c.prompt), c.password, text);
  EXPECT_EQ(title, caption);
  // The caption beside the window icon and three title-bar buttons.
  EXPECT_GE(width, titleText + 4 * 24) << width;
  EXPECT_EQ(echo, c.password ? QLineEdit::Password : QLineEdit::Normal);
  EXPECT_EQ(ok, c.accept);
  EXPECT_EQ(text, c.accept ? QStringLiteral("typed") : QStringLiteral("before"));
}

INSTANTIATE_TEST_SUITE_P(
    Captions, EnterTextDialog,
    ::testing::Values(EnterTextCase{"Enter password", "", false, true},
                      EnterTextCase{"Passwort für das Entpacken eingeben", "Passwort", true, true},
                      EnterTextCase{"Enter password", "Password for unrar", false, false}));

} // namespace
