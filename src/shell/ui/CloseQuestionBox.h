#pragma once

#include <QMessageBox>

// "Do you really want to close Zendrik?" with Yes and No and a box to stop
// asking; the box's state is what the [Dialogs] setting Close keeps.
class CloseQuestionBox : public QMessageBox {
  Q_OBJECT
public:
  explicit CloseQuestionBox(QWidget *owner = nullptr);

  bool askAgain() const;

  // Asks and waits for the answer: true for Yes. *askAgain gets the box's
  // final state whatever the answer.
  static bool Ask(QWidget *owner, bool *askAgain);
};
