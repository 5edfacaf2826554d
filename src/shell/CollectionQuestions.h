#pragma once

#include "engine/queue/QueueServices.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

class QueueModel;

// A question about a collection the program has paused: Abort deletes it,
// Ignore resumes it unless it was paused before.
struct TCollectionQuestion {
  TImportWarning Kind = TImportWarning::NoPar2;
  QString CollectionId;
  QString CollectionName;
  QString Text;   // the dialog's text
  QString Reason; // why it was paused, for the log and the exit report
  bool WasPaused = false;
};

// The deferred Abort/Ignore questions. A request is never shown where it is
// made (result handling, an import's tree building, a synchronised call): a
// one-shot timer shows it a moment later from the event loop. One question
// per collection and kind: asked again while it waits, nothing new is asked;
// asked again after an Ignore, the Ignore applies at once. Questions wait in
// order and are shown one at a time. The answer acts on the collection found
// by its id when it comes, so a collection deleted meanwhile is left alone,
// and one deleted before its turn is not asked about. Main thread only.
class CollectionQuestions : public QObject {
  Q_OBJECT
public:
  enum class Answer { Abort, Ignore };
  using Reply = std::function<void(Answer)>;
  // Shows the question and returns at once; Reply runs when it is answered
  // (a second call does nothing).
  using Presenter = std::function<void(const TCollectionQuestion &, Reply)>;

  explicit CollectionQuestions(QueueModel &queue, QObject *parent = nullptr);

  // Without a presenter the questions wait unanswered.
  void setPresenter(Presenter presenter);
  void ask(const TCollectionQuestion &question);
  // The questions not answered yet, the one on screen first.
  QList<TCollectionQuestion> waiting() const;
  // From the shut-down on nothing more is shown or applied.
  void stop();

private:
  static QString keyOf(const TCollectionQuestion &question);
  void showNext();
  void apply(const TCollectionQuestion &question, Answer answer);
  void replied(quint64 serial, Answer answer);

  QueueModel &m_queue;
  Presenter m_presenter;
  std::deque<TCollectionQuestion> m_waiting; // the front is on screen while m_shown
  std::deque<TCollectionQuestion> m_ignoredAgain;
  QSet<QString> m_ignored; // keys answered with Ignore
  bool m_shown = false;
  quint64 m_serial = 0; // of the question on screen
  bool m_stopped = false;
  QTimer m_timer;
};
