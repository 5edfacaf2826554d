#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

// The question for a protected collection's password: the warning caption,
// the text of PasswordPromptText, a password field, OK and Cancel.
class PasswordQuestionDialog : public QDialog {
  Q_OBJECT
public:
  explicit PasswordQuestionDialog(const QString &CollectionName, QWidget *Parent = nullptr);

  QString Password() const;

  // Opens the question and returns at once (never a nested event loop):
  // Answer runs when the user closes it, true with the text typed on OK,
  // false on Cancel; the dialog deletes itself then. A dialog destroyed
  // unanswered (with its parent at shut-down) never calls Answer. The shape
  // of TPostProcessSteps::Services::AskForPassword.
  static PasswordQuestionDialog *Ask(QWidget *Parent, const QString &CollectionName,
                                     std::function<void(bool, const QString &)> Answer);

private:
  QLineEdit *m_password;
};
