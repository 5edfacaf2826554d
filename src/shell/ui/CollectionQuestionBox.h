#pragma once

#include "shell/CollectionQuestions.h"

#include <QMessageBox>

// The warning with the buttons Abort and Ignore about a collection the
// program paused. Closing it counts as Ignore.
class CollectionQuestionBox : public QMessageBox {
  Q_OBJECT
public:
  CollectionQuestionBox(const TCollectionQuestion &Question, QWidget *Parent = nullptr);

  QString CollectionId() const { return m_collectionId; }

  // Opens the question and returns at once (never a nested event loop); Reply
  // runs when it is answered, and the box deletes itself then. The shape of
  // CollectionQuestions::Presenter.
  static CollectionQuestionBox *Ask(QWidget *Parent, const TCollectionQuestion &Question,
                                    CollectionQuestions::Reply Reply);

private:
  QString m_collectionId;
};
