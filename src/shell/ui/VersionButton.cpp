#include "shell/ui/VersionButton.h"

#include "foundation/LangConsts.h"
#include "foundation/Options.h"
#include "foundation/TextFormat.h"
#include "shell/VersionCheck.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>

VersionButton::VersionButton(QAction *button, VersionCheck &check, TOptions &options,
                             QWidget *window, std::function<void()> ask)
    : QObject(window), m_button(button), m_check(check), m_options(options), m_window(window) {
  m_button->setCheckable(true);
  m_button->setEnabled(true); // the check is available: the window may have held it back
  connect(m_button, &QAction::triggered, this, [this, ask] {
    m_button->setChecked(true); // a click while a request runs keeps it down
    if (!m_check.VersionCheckRunning()) {
      ask();
    }
    m_button->setChecked(m_check.VersionCheckRunning());
  });
  connect(&m_check, &VersionCheck::started, this, [this] { m_button->setChecked(true); });
  connect(&m_check, &VersionCheck::answered, this, &VersionButton::showAnswer);
}

void VersionButton::showAnswer(const VersionAnswer &answer) {
  m_button->setChecked(false);
  switch (answer.kind) {
  case VersionAnswer::NoAnswer:
    m_button->setText(LangText(LangConst::str_version));
    return;
  case VersionAnswer::Unreadable:
    m_button->setText(LangText(LangConst::str_error));
    return;
  case VersionAnswer::Current:
    m_button->setText(LangText(LangConst::str_current));
    return;
  case VersionAnswer::Newer:
    break;
  }
  m_button->setText(QLatin1Char('v') + answer.version);
  if (!m_options.NewVersion || m_notice) {
    return;
  }
  auto *box =
      new QMessageBox(QMessageBox::Information, LangText(LangConst::main_newversion_text),
                      FormatText(LangText(LangConst::main_newversion_caption), {answer.version}),
                      QMessageBox::Ok, m_window);
  box->setObjectName(QStringLiteral("newversion_message"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  auto *again = new QCheckBox(QStringLiteral("Do not show this message again"), box);
  box->setCheckBox(again);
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
