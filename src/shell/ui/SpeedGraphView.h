#pragma once

#include <QImage>
#include <QWidget>

class SpeedGraph;

// The picture of the status bar's two-minute speed graph: the background,
// the one-minute mark, the dashed limit line and the area under the speed.
QImage SpeedGraphImage(const SpeedGraph &graph);

// The speed graph in its status-bar panel (msb_speedgraph32). It takes the
// graph's state each tick and repaints only when a second was added.
class SpeedGraphView : public QWidget {
  Q_OBJECT
public:
  explicit SpeedGraphView(QWidget *parent = nullptr);

  void showGraph(const SpeedGraph &graph);
  const QImage &image() const { return m_image; }
  // How often the picture was drawn anew.
  int renders() const { return m_renders; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QImage m_image;
  quint64 m_samples = 0;
  bool m_shown = false;
  int m_renders = 0;
};
