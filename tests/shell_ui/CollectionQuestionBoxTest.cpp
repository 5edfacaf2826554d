#include "shell/ui/CollectionQuestionBox.h"

#include "../engine/QueueTestSupport.h"
#include "shell/CollectionQuestions.h"
#include "support/TestWaits.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Two paused collections, each with a question about its missing PAR2 data,
// shown in boxes over a window of their own.
class CollectionQuestionBoxTest : public ::testing::Test {
protected:
  CollectionQuestionBoxTest() {
    questions.setPresenter([this](const TCollectionQuestion &q, CollectionQuestions::Reply reply) {
      ++shown;
      CollectionQuestionBox::Ask(&owner, q, std::move(reply));
    });
    owner.show();
  }

  QueueTreeNode *pausedCollection(const QString &name) {
    QueueTreeNode *c = queuetest::addCollection(queue, name, 1, 2);
    queue.PauseResumeCollection(c, false, true);
    return c;
  }
  static TCollectionQuestion noPar2(const QueueTreeNode *c, bool wasPaused = false) {
    TCollectionQuestion q;
    q.Kind = TImportWarning::NoPar2;
    q.CollectionId = c->Id;
    q.CollectionName = c->Name;
    q.Text = QStringLiteral("Collection:\n%1\ndoes not have PAR2 data!").arg(c->Name);
    q.Reason = QStringLiteral("it has no PAR2 data");
    q.WasPaused = wasPaused;
    return q;
  }
  // The box on screen, once it is there (null after timeoutMs; generous, as
  // a loaded machine can take seconds to show it).
  CollectionQuestionBox *boxOnScreen(int timeoutMs = 10000) {
    CollectionQuestionBox *shown = nullptr;
    spinUntil(
        [&] {
          for (CollectionQuestionBox *box : owner.findChildren<CollectionQuestionBox *>()) {
            if (box->isVisible()) {
              shown = box;
              return true;
            }
          }
          return false;
        },
        timeoutMs);
    return shown;
  }
  static void click(CollectionQuestionBox *box, QMessageBox::StandardButton which) {
    QTest::mouseClick(box->button(which), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  QueueTreeNode *byName(const QString &name) const {
    for (int i = 0; i < queue.collectionCount(); ++i) {
      if (queue.collection(i)->Name == name) {
        return queue.collection(i);
      }
    }
    return nullptr;
  }

  QueueModel queue;
  QWidget owner;
  CollectionQuestions questions{queue};
  int shown = 0;
};

TEST_F(CollectionQuestionBoxTest, AsksOncePerCollectionAndAnswersTheCollectionItNames) {
  QueueTreeNode *a = pausedCollection("A");
  QueueTreeNode *b = pausedCollection("B");
  questions.ask(noPar2(a));
  questions.ask(noPar2(a)); // the same collection again
  questions.ask(noPar2(b));
  EXPECT_EQ(shown, 0); // never where it is asked

  CollectionQuestionBox *box = boxOnScreen();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->CollectionId(), a->Id);
  EXPECT_TRUE(box->text().contains("A"));
  EXPECT_EQ(questions.waiting().size(), 2);
  // Collections added in front meanwhile: Ignore still resumes A alone.
  queue.InsertCollection(QueueModel::NewCollection(), 0, QStringLiteral("/nzb/C"))->Name = "C";
  click(box, QMessageBox::Ignore);
  EXPECT_EQ(byName("A")->State, CollectionActive);
  EXPECT_EQ(byName("B")->State, CollectionPaused);

  // Then B, which is deleted while its box is open, and another collection
  // made meanwhile: Abort deletes nothing.
  box = boxOnScreen();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->CollectionId(), b->Id);
  queue.DeleteCollection(b);
  pausedCollection("E");
  click(box, QMessageBox::Abort);
  EXPECT_EQ(queue.collectionCount(), 3);
  EXPECT_NE(byName("E"), nullptr);
  EXPECT_EQ(byName("E")->State, CollectionPaused);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(questions.waiting().isEmpty());

  // Paused once more for the same reason: the Ignore given applies, unasked.
  queue.PauseResumeCollection(byName("A"), false, true);
  questions.ask(noPar2(byName("A")));
  EXPECT_EQ(boxOnScreen(200), nullptr);
  EXPECT_EQ(byName("A")->State, CollectionActive);
  EXPECT_EQ(shown, 2);
}

TEST_F(CollectionQuestionBoxTest, AbortDeletesAndIgnoreKeepsAnEarlierPause) {
  QueueTreeNode *gone = pausedCollection("gone");
  QueueTreeNode *kept = pausedCollection("kept");
  QueueTreeNode *never = pausedCollection("never asked");
  questions.ask(noPar2(gone));
  questions.ask(noPar2(kept, true)); // paused before the program paused it
  questions.ask(noPar2(never));

  CollectionQuestionBox *box = boxOnScreen();
  ASSERT_NE(box, nullptr);
  click(box, QMessageBox::Abort);
  EXPECT_EQ(byName("gone"), nullptr);
  // Deleted before its turn: no question about it.
  queue.DeleteCollection(never);

  box = boxOnScreen();
  ASSERT_NE(box, nullptr);
  box->close(); // closing counts as Ignore
  QCoreApplication::processEvents();
  EXPECT_EQ(byName("kept")->State, CollectionPaused);
  EXPECT_EQ(boxOnScreen(200), nullptr);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(questions.waiting().isEmpty());
}

} // namespace
