/*
 * Takes questions in through ask() and works them off from a timer. showNext() first settles the
 * repeats of ignored questions, then hands the front of m_waiting to the presenter, and replied()
 * removes it, applies the answer and restarts the timer if more are waiting. While m_shown is set
 * the front entry must stay in place, because replied() takes the answer to belong to it.
 */
#include "shell/CollectionQuestions.h"

#include "engine/queue/QueueModel.h"

#include <QPointer>

CollectionQuestions::CollectionQuestions(QueueModel &queue, QObject *parent)
    : QObject(parent), m_queue(queue) {
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(10);
  connect(&m_timer, &QTimer::timeout, this, &CollectionQuestions::showNext);
}

void CollectionQuestions::setPresenter(Presenter presenter) {
  m_presenter = std::move(presenter);
  if (m_presenter && !m_waiting.empty() && !m_shown) {
    m_timer.start();
  }
}

QString CollectionQuestions::keyOf(const TCollectionQuestion &question) {
  return question.CollectionId + QLatin1Char('/') + QString::number(int(question.Kind));
}

void CollectionQuestions::ask(const TCollectionQuestion &question) {
  if (m_stopped) {
    return;
  }
  const QString key = keyOf(question);
  if (m_ignored.contains(key)) {
    m_ignoredAgain.push_back(question);
    // Started even with a question on screen, since showNext() settles this queue before it looks
    // at m_shown.
    m_timer.start();
    return;
  }
  for (const TCollectionQuestion &asked : m_waiting) {
    if (keyOf(asked) == key) {
      return;
    }
  }
  m_waiting.push_back(question);
  if (!m_shown) {
    m_timer.start();
  }
}

QList<TCollectionQuestion> CollectionQuestions::waiting() const {
  return QList<TCollectionQuestion>(m_waiting.begin(), m_waiting.end());
}

void CollectionQuestions::stop() {
  m_stopped = true;
  m_timer.stop();
}

void CollectionQuestions::showNext() {
  m_timer.stop();
  if (m_stopped) {
    return;
  }
  while (!m_ignoredAgain.empty()) {
    const TCollectionQuestion question = m_ignoredAgain.front();
    m_ignoredAgain.pop_front();
    apply(question, Answer::Ignore);
  }
  if (m_shown || !m_presenter) {
    return;
  }
  while (!m_waiting.empty() && !m_queue.FindCollectionById(m_waiting.front().CollectionId)) {
    m_waiting.pop_front();
  }
  if (m_waiting.empty()) {
    return;
  }
  // The flag and the serial are set before the presenter runs, because replied() checks both. With
  // question 5 on screen, a late second answer to question 4 is dropped.
  m_shown = true;
  const quint64 serial = ++m_serial;
  // The reply may outlive this object; the QPointer then turns it into nothing.
  QPointer<CollectionQuestions> self(this);
  m_presenter(m_waiting.front(), [self, serial](Answer answer) {
    if (self) {
      self->replied(serial, answer);
    }
  });
}

void CollectionQuestions::replied(quint64 serial, Answer answer) {
  if (m_stopped || !m_shown || serial != m_serial) {
    return;
  }
  const TCollectionQuestion question = m_waiting.front();
  m_waiting.pop_front();
  m_shown = false;
  if (answer == Answer::Ignore) {
    m_ignored.insert(keyOf(question));
  }
  apply(question, answer);
  if (!m_waiting.empty()) {
    m_timer.start();
  }
}

void CollectionQuestions::apply(const TCollectionQuestion &question, Answer answer) {
  if (QueueTreeNode *collection = m_queue.FindCollectionById(question.CollectionId)) {
    if (answer == Answer::Abort) {
      m_queue.DeleteCollection(collection);
    } else if (!question.WasPaused) {
      m_queue.PauseResumeCollection(collection, false, false);
    }
  }
  // The size panel is refreshed even when the collection is already gone.
  if (QueueServices *services = m_queue.services()) {
    services->Updatequeuesizepanel();
  }
}
