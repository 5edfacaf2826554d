// The queue list's repaints while the queue changes fast: a few per interval
// instead of one per change, the last state always painted, a lone change
// painted at once, and an idle list left alone.
#include "QueueViewFixture.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

namespace {

// Counts the paints of the list's rows.
class PaintCounter : public QObject {
public:
  explicit PaintCounter(QWidget *Viewport) { Viewport->installEventFilter(this); }
  int paints = 0;

protected:
  bool eventFilter(QObject *, QEvent *Event) override {
    if (Event->type() == QEvent::Paint) {
      ++paints;
    }
    return false;
  }
};

class QueuePaintThrottleTest : public QueueViewFixture {
protected:
  void SetUp() override {
    QueueViewFixture::SetUp();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), testWaitMs(5000)));
    QTest::qWait(3 * DownTree::PaintIntervalMs); // the first paints are over
    counter = std::make_unique<PaintCounter>(view->tree()->viewport());
  }
  void rename(int n) {
    a->Name = QStringLiteral("A") + QString::number(n);
    model.NodeChanged(a);
    model.FlushNodeChanges();
  }
  std::unique_ptr<PaintCounter> counter;
};

} // namespace

TEST_F(QueuePaintThrottleTest, FastChangesArePaintedAFewTimesPerIntervalAndTheLastOneShows) {
  QElapsedTimer burst;
  burst.start();
  int changes = 0;
  // Paints come only from the event loop, so those counted after a change
  // are of it: the time after the burst may already hold its paint.
  int paintsBeforeLastChange = 0;
  while (burst.elapsed() < 4 * DownTree::PaintIntervalMs) {
    rename(++changes);
    paintsBeforeLastChange = counter->paints;
    QTest::qWait(2);
  }
  const qint64 intervals = burst.elapsed() / DownTree::PaintIntervalMs + 1;
  EXPECT_GT(changes, 20);
  EXPECT_LE(counter->paints, 2 * intervals + 2) << changes << " changes";

  // The change last made is painted once the interval is over.
  QTest::qWait(testWaitMs(3 * DownTree::PaintIntervalMs));
  EXPECT_TRUE(view->tree()->updatesEnabled());
  EXPECT_GT(counter->paints, paintsBeforeLastChange);

  // Idle, nothing is painted again.
  const int settled = counter->paints;
  QTest::qWait(5 * DownTree::PaintIntervalMs);
  EXPECT_EQ(counter->paints, settled);
}

TEST_F(QueuePaintThrottleTest, ALoneChangeIsPaintedWithoutHoldingTheList) {
  rename(1);
  QElapsedTimer waited;
  waited.start();
  while (counter->paints == 0 && waited.elapsed() < testWaitMs(5000)) {
    QTest::qWait(1);
  }
  EXPECT_EQ(counter->paints, 1);
  QTest::qWait(1);
  EXPECT_TRUE(view->tree()->updatesEnabled()) << "a lone paint held the list";
}
