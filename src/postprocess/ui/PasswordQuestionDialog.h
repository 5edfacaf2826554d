#pragma once

#include <QDialog>

class QLineEdit;

// The question for a protected collection's password: the warning caption,
// the text of PasswordPromptText, a password field, OK and Cancel.
class PasswordQuestionDialog : public QDialog {
  Q_OBJECT
public:
  explicit PasswordQuestionDialog(const QString &CollectionName, QWidget *Parent = nullptr);

  QString Password() const;

  // Shows the question modally: true with the text typed on OK, false on
  // Cancel. The shape of TPostProcessSteps::Services::AskForPassword.
  static bool Ask(QWidget *Parent, const QString &CollectionName, QString &Password);

private:
  QLineEdit *m_password;
};
