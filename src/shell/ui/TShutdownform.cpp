/*
 * Asks for confirmation of a pending action by counting down: when time runs out the dialog is
 * accepted, and the button or closing the window rejects it. The first showEvent fills in the
 * texts and starts a one-second timer, whose CountdownTick lowers SecondsLeft and renews the
 * button's caption. Both ways out end in done, which stops the timer.
 */
#include "shell/ui/TShutdownform.h"

#include "foundation/ui/ThemeIcons.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TShutdownform::TShutdownform(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_message(new QLabel(this)), m_abort(new QPushButton(this)) {
  setObjectName(QStringLiteral("TShutdownform"));
  setModal(true);
  setFixedSize(272, 130);
  auto *image = new QLabel(this);
  image->setPixmap(ThemeIcon(QStringLiteral("system-shutdown")).pixmap(24, 24));
  image->setAlignment(Qt::AlignTop);
  m_message->setObjectName(QStringLiteral("message_label"));
  m_message->setWordWrap(true);
  m_abort->setObjectName(QStringLiteral("abort_button"));
  auto *top = new QHBoxLayout;
  top->addWidget(image);
  top->addWidget(m_message, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(m_abort, 0, Qt::AlignHCenter);
  connect(m_abort, &QPushButton::clicked, this, &QDialog::reject);
  m_timer.setInterval(1000);
  connect(&m_timer, &QTimer::timeout, this, &TShutdownform::CountdownTick);
}

void TShutdownform::showEvent(QShowEvent *event) {
  // The texts are read here, not in the constructor, so the caller sets them and SecondsLeft
  // before showing the dialog.
  setWindowTitle(Caption2);
  m_message->setText(MessageText);
  UpdateAbortCaption();
  // Shown again (the window was unmapped) it counts on where it was.
  if (!m_started) {
    m_started = true;
    m_timer.start();
    if (parentWidget() != nullptr) {
      move(parentWidget()->frameGeometry().center() - rect().center());
    }
  }
  QDialog::showEvent(event);
}

void TShutdownform::UpdateAbortCaption() {
  m_abort->setText(AbortText + QStringLiteral(" (") + QString::number(SecondsLeft) +
                   QLatin1Char(')'));
}

void TShutdownform::CountdownTick() {
  --SecondsLeft;
  // Zero is still shown for a second: starting from 3, the button reads 3, 2, 1, 0 and the fourth
  // tick accepts.
  if (SecondsLeft < 0) {
    accept(); // nobody aborted: the action goes ahead
    return;
  }
  UpdateAbortCaption();
}

void TShutdownform::closeEvent(QCloseEvent *event) {
  // Closing the window some other way (the window manager) aborts.
  event->ignore();
  // The ignored event does not keep the dialog open: reject() hides it through done() and sets the
  // result.
  reject();
}

void TShutdownform::done(int result) {
  // Stopped first, so no later tick can accept a dialog that was already rejected.
  m_timer.stop();
  QDialog::done(result);
}
