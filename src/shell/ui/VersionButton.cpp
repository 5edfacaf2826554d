/*
 * Ties a checkable toolbar action to the version check: a click starts a request through the ask
 * callback, and the check's signals bring the button down and later deliver the answer. The flag
 * m_clicked carries over from the click to the answer whether the user is waiting for it, which
 * decides if a failure gets a box or only a caption. A newer version opens a notice whether or not
 * it was asked for by a click, as long as the option allows it and no earlier notice is still
 * open.
 */
#include "shell/ui/VersionButton.h"

#include "foundation/LangConsts.h"
#include "foundation/Options.h"
#include "foundation/TextFormat.h"
#include "foundation/ui/NetworkReasonText.h"
#include "shell/VersionCheck.h"
#include "shell/ui/ErrorBox.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>

#include <utility>

VersionButton::VersionButton(QAction *button, VersionCheck &check, TOptions &options,
                             QWidget *window, std::function<void()> ask)
    : QObject(window), m_button(button), m_check(check), m_options(options), m_window(window) {
  m_button->setCheckable(true);
  m_button->setEnabled(true); // the check is available: the window may have held it back
  connect(m_button, &QAction::triggered, this, [this, ask] {
    m_button->setChecked(true); // a click while a request runs keeps it down
    // A request already under way is not doubled; if ask leaves none running, there will be no
    // answer to wait for, so the failure is told here.
    if (!m_check.VersionCheckRunning()) {
      ask();
      if (!m_check.VersionCheckRunning()) {
        showFailure(LangText(LangConst::main_version_noaddress));
      }
    }
    // A click during the daily check takes that check over: its answer is then treated as asked
    // for, and a failure shows a box.
    m_clicked = m_check.VersionCheckRunning();
    m_button->setChecked(m_clicked);
  });
  connect(&m_check, &VersionCheck::started, this, [this] { m_button->setChecked(true); });
  connect(&m_check, &VersionCheck::answered, this, &VersionButton::showAnswer);
}

void VersionButton::showFailure(const QString &text) {
  ShowErrorBox(m_window, text, QString(), QMessageBox::Warning)
      ->setObjectName(QStringLiteral("versioncheck_message"));
}

void VersionButton::showAnswer(const VersionAnswer &answer) {
  m_button->setChecked(false);
  // Only a click is answered with a box: the daily check stays quiet.
  const bool clicked = std::exchange(m_clicked, false);
  switch (answer.kind) {
  case VersionAnswer::NoAnswer:
    m_button->setText(LangText(LangConst::str_version));
    if (clicked) {
      showFailure(FormatText(LangText(LangConst::main_version_failed),
                             {NetworkReasonForWindow(answer.failure)}));
    }
    return;
  case VersionAnswer::Unreadable:
    m_button->setText(LangText(LangConst::str_error));
    if (clicked) {
      showFailure(FormatText(LangText(LangConst::main_version_failed),
                             {LangText(LangConst::main_version_unreadable)}));
    }
    return;
  case VersionAnswer::Current:
    m_button->setText(LangText(LangConst::str_current));
    return;
  case VersionAnswer::Newer:
    break;
  }
  // The answer's version is put after the letter, so "1.2.3" is shown as "v1.2.3".
  m_button->setText(QLatin1Char('v') + answer.version);
  // The box deletes itself on closing, which sets the guarded m_notice back to null; until then a
  // further answer changes only the caption.
  if (!m_options.NewVersion || m_notice) {
    return;
  }
  auto *box =
      new QMessageBox(QMessageBox::Information, LangText(LangConst::main_newversion_text),
                      FormatText(LangText(LangConst::main_newversion_caption), {answer.version}),
                      QMessageBox::Ok, m_window);
  box->setObjectName(QStringLiteral("newversion_message"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  auto *again = new QCheckBox(LangText(LangConst::str_dialog_notagain), box);
  box->setCheckBox(again);
  // Runs however the box is closed, by OK or by Escape, and reads the check box while its parent
  // box still exists.
  connect(box, &QMessageBox::finished, this, [this, again] {
    if (again->isChecked()) {
      m_options.NewVersion = false;
    }
    if (m_afterNotice) {
      m_afterNotice();
    }
  });
  m_notice = box;
  box->open(); // the main loop goes on while it is shown
}
