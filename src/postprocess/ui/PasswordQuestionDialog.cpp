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

bool PasswordQuestionDialog::Ask(QWidget *Parent, const QString &CollectionName,
                                 QString &Password) {
  PasswordQuestionDialog dialog(CollectionName, Parent);
  if (dialog.exec() != QDialog::Accepted) {
    return false;
  }
  Password = dialog.Password();
  return true;
}
