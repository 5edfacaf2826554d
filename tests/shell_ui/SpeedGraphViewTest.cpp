#include "shell/ui/SpeedGraphView.h"

#include "../engine/QueueTestSupport.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/SpeedGraph.h"
#include "shell/ui/TZendrikMainForm.h"
#include "shell/ui/TrayIconImages.h"

#include <QImage>
#include <QLabel>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Second {
  quint32 speed;
  bool connected;
  qint64 limit;
};

// What the view shows of one column: the top-most row the speed area covers,
// or -1 when the column holds nothing but background, the one-minute mark and
// the limit dashes.
int areaTop(const QImage &image, int x, int limitY) {
  for (int y = 0; y < image.height(); ++y) {
    const QRgb c = image.pixel(x, y);
    if (c == SpeedGraph::Background || c == SpeedGraph::MinuteMark ||
        (y == limitY && c == SpeedGraph::LimitDash)) {
      continue;
    }
    return y;
  }
  return -1;
}

QImage grabbed(SpeedGraphView &view) {
  return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each case: the seconds fed to the graph (max speed 100 KB/s, 16 pixels
// high, so the line sits at 15 - round(KB/s / 100 * 15)), then a column
// inside the newest run and a column older than any second.
TEST(SpeedGraphView, PaintsTheAreaWhereSecondsAreAndNothingElsewhere) {
  struct Case {
    const char *name;
    std::vector<Second> seconds;
    int newestTop;   // expected top row at x = 117, -1 for an empty column
    int olderColumn; // a column no second reached yet
  };
  const std::vector<Case> cases = {
      {"none", {}, -1, 117},
      {"half speed for ten seconds", std::vector<Second>(10, {50 * 1024, true, 0}), 15 - 8, 100},
      {"above the scale", std::vector<Second>(5, {400 * 1024, true, 0}), 0, 105},
      {"disconnected", std::vector<Second>(8, {50 * 1024, false, 0}), -1, 100},
      {"idle while connected", std::vector<Second>(8, {0, true, 0}), 15, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SpeedGraph graph;
    graph.reset(16);
    for (const Second &s : c.seconds) {
      graph.addSecond(s.speed, s.connected, s.limit, 100);
    }
    SpeedGraphView view;
    view.resize(SpeedGraph::Width, 16);
    view.showGraph(graph);
    const QImage image = grabbed(view);
    ASSERT_EQ(image.width(), SpeedGraph::Width);
    EXPECT_EQ(areaTop(image, 117, graph.LimitLineY), c.newestTop);
    if (c.newestTop >= 0) {
      // Filled down to the bottom, in the fill colour over the background.
      const QRgb inside = image.pixel(117, 15);
      EXPECT_NE(inside, SpeedGraph::Background);
      EXPECT_GT(qGreen(inside), qRed(inside));
    }
    EXPECT_EQ(areaTop(image, c.olderColumn, graph.LimitLineY), -1);
    EXPECT_EQ(areaTop(image, 10, graph.LimitLineY), -1);
    EXPECT_EQ(image.pixel(59, 0), SpeedGraph::MinuteMark);
    EXPECT_EQ(image.pixel(0, 0), SpeedGraph::Background);
  }
}

TEST(SpeedGraphView, AreaFollowsTheSpeedAcrossTheSecondsAndTheLimitIsDashed) {
  SpeedGraph graph;
  graph.reset(16);
  // Twenty seconds at full scale, then twenty at a fifth, with a limit of
  // 60 KB/s: line at row 15 - 9 = 6.
  for (int i = 0; i < 20; ++i) {
    graph.addSecond(100 * 1024, true, 60 * 1024, 100);
  }
  for (int i = 0; i < 20; ++i) {
    graph.addSecond(20 * 1024, true, 60 * 1024, 100);
  }
  SpeedGraphView view;
  view.resize(SpeedGraph::Width, 16);
  view.showGraph(graph);
  const QImage image = grabbed(view);
  ASSERT_EQ(graph.LimitLineY, 6);
  EXPECT_EQ(areaTop(image, 110, 6), 12); // the newer, slower run
  EXPECT_EQ(areaTop(image, 90, 6), 0);   // the older run at full scale
  EXPECT_EQ(areaTop(image, 70, 6), -1);  // before any second
  for (int x : {0, 1, 4, 5, 64, 65}) {
    EXPECT_EQ(image.pixel(x, 6), SpeedGraph::LimitDash) << x;
  }
  for (int x : {2, 3, 6, 7, 66}) {
    EXPECT_EQ(image.pixel(x, 6), SpeedGraph::Background) << x;
  }
}

TEST(SpeedGraphView, DrawsAnewOnlyWhenASecondWasAdded) {
  SpeedGraph graph;
  graph.reset(16);
  SpeedGraphView view;
  view.showGraph(graph);
  view.showGraph(graph);
  EXPECT_EQ(view.renders(), 1);
  graph.addSecond(50 * 1024, true, 0, 100);
  view.showGraph(graph);
  view.showGraph(graph);
  EXPECT_EQ(view.renders(), 2);
  EXPECT_EQ(areaTop(view.image(), 119, graph.LimitLineY), 7);
}

TEST(TrayIconImages, ListsDifferAndTheLevelBarFillsFromTheBottom) {
  const QImage green = TrayIconPicture(QStringLiteral("GreenZ16"), 0);
  const QImage orange = TrayIconPicture(QStringLiteral("OrangeZ16"), 0);
  const QImage purple = TrayIconPicture(QStringLiteral("PurpleZ16"), 0);
  EXPECT_EQ(green.size(), QSize(16, 16));
  EXPECT_NE(green, orange);
  EXPECT_NE(green, purple);
  EXPECT_NE(orange, purple);
  const QRgb aqua = qRgb(0, 255, 255);
  const QRgb black = qRgb(0, 0, 0);
  for (const char *list : {"GreenZ16", "OrangeZ16", "PurpleZ16"}) {
    for (int index = 1; index <= 17; ++index) {
      SCOPED_TRACE(testing::Message() << list << " " << index);
      const QImage image =
          TrayIconPicture(QString::fromLatin1(list), index).convertToFormat(QImage::Format_RGB32);
      int filled = 0;
      for (int y = 0; y < 16; ++y) {
        const QRgb c = image.pixel(14, y) | 0xFF000000;
        EXPECT_TRUE(c == aqua || c == black) << y;
        if (c == aqua) {
          ++filled;
          EXPECT_GE(y, 16 - (index - 1)); // only the bottom pixels
        }
        EXPECT_EQ(image.pixel(13, y) | 0xFF000000, black);
        EXPECT_EQ(image.pixel(15, y) | 0xFF000000, black);
      }
      EXPECT_EQ(filled, index - 1);
    }
  }
  // Out of range keeps to the fullest bar and the plain icon.
  EXPECT_EQ(TrayIconPicture(QStringLiteral("GreenZ16"), 40),
            TrayIconPicture(QStringLiteral("GreenZ16"), 17));
  EXPECT_EQ(TrayIconPicture(QStringLiteral("GreenZ16"), -3), green);
}

TEST(TrayIconImages, TheWindowsTrayIconFollowsTheState) {
  TOptions options;
  QueueModel queue;
  LogModel log;
  TMainFormParts parts;
  parts.Queue = &queue;
  parts.Log = &log;
  parts.Settings = &options;
  TZendrikMainForm form(parts);
  ASSERT_NE(form.trayicon(), nullptr);
  ASSERT_NE(form.speedGraph(), nullptr);
  EXPECT_EQ(form.speedGraph()->parentWidget(), form.statusPanel(QStringLiteral("msb_speedgraph")));
  const auto shown = [&form] {
    return form.trayicon()->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const auto picture = [](const char *list, int index) {
    return TrayIconPicture(QString::fromLatin1(list), index).convertToFormat(QImage::Format_ARGB32);
  };
  EXPECT_EQ(shown(), picture("GreenZ16", 0));
  struct Step {
    const char *list;
    int index;
  };
  for (const Step &s : {Step{"GreenZ16", 1}, Step{"GreenZ16", 9}, Step{"OrangeZ16", 9},
                        Step{"PurpleZ16", 0}, Step{"GreenZ16", 17}}) {
    SCOPED_TRACE(testing::Message() << s.list << " " << s.index);
    form.setTrayImage(QString::fromLatin1(s.list), s.index);
    EXPECT_EQ(shown(), picture(s.list, s.index));
    EXPECT_EQ(form.trayImageIndex(), s.index);
  }
}
