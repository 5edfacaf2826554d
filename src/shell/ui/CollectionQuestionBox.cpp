/*
 * Builds the two-button warning and shows it without blocking; the answer travels through the
 * finished signal to the caller's reply function, which may be empty.
 */
#include "shell/ui/CollectionQuestionBox.h"

#include "shell/ProgramIdentity.h"

#include <QAbstractButton>

CollectionQuestionBox::CollectionQuestionBox(const TCollectionQuestion &Question, QWidget *Parent)
    : QMessageBox(QMessageBox::Warning, programTitleAndVersion(), Question.Text,
                  QMessageBox::Abort | QMessageBox::Ignore, Parent),
      m_collectionId(Question.CollectionId) {
  setObjectName(QStringLiteral("CollectionQuestionBox"));
  setTextFormat(Qt::PlainText); // the name comes from outside
  setDefaultButton(QMessageBox::Ignore);
  setEscapeButton(QMessageBox::Ignore);
}

CollectionQuestionBox *CollectionQuestionBox::Ask(QWidget *Parent,
                                                  const TCollectionQuestion &Question,
                                                  CollectionQuestions::Reply Reply) {
  auto *box = new CollectionQuestionBox(Question, Parent);
  // The returned pointer is valid only until the box closes, so a caller that keeps it needs a
  // guarded pointer.
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, box, [box, reply = std::move(Reply)] {
    if (reply) {
      // The test is for Abort alone, so each other way of ending the box falls to Ignore.
      reply(box->clickedButton() == box->button(QMessageBox::Abort)
                ? CollectionQuestions::Answer::Abort
                : CollectionQuestions::Answer::Ignore);
    }
  });
  box->open();
  return box;
}
