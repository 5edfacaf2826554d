#include "postprocess/ui/PasswordQuestionDialog.h"

#include "postprocess/PasswordPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PasswordQuestionDialog::PasswordQuestionDialog(const QString &CollectionName, QWidget *Parent)
    : QDialog(Parent), m_password(new QLineEdit(this)) {
  setObjectName(QStringLiteral("PasswordQuestionDialog"));
  setWindowTitle(PasswordPromptTitle());
  auto *prompt = new QLabel(PasswordPromptText(CollectionName), this);
  prompt->setObjectName(QStringLiteral("PasswordPrompt"));
  prompt->setTextFormat(Qt::PlainText); // the name comes from outside
  m_password->setObjectName(QStringLiteral("PasswordEdit"));
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("PasswordButtons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(m_password);
  layout->addWidget(buttons);
  m_password->setFocus();
}

QString PasswordQuestionDialog::Password() const {
  return m_password->text();
}

PasswordQuestionDialog *
PasswordQuestionDialog::Ask(QWidget *Parent, const QString &CollectionName,
                            std::function<void(bool, const QString &)> Answer) {
  auto *dialog = new PasswordQuestionDialog(CollectionName, Parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(Answer)](int result) {
    if (answer) {
      answer(result == QDialog::Accepted, dialog->Password());
    }
  });
  dialog->open();
  return dialog;
}
