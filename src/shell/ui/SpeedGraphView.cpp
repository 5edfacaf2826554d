/*
 * Turns a SpeedGraph into a picture and keeps that picture for the status bar. showGraph compares
 * the graph's sample counter with the one last drawn and, when they differ, renders a new QImage
 * and asks for a repaint. paintEvent just copies the stored image, so uncovering the window costs
 * no new rendering.
 */
#include "shell/ui/SpeedGraphView.h"

#include "shell/SpeedGraph.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

QImage SpeedGraphImage(const SpeedGraph &graph) {
  // An image without rows would be null and could not be painted on, so a height of 0 becomes 1.
  const int height = std::max(1, graph.height());
  QImage image(SpeedGraph::Width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgba(SpeedGraph::Background));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor::fromRgba(SpeedGraph::MinuteMark));
  p.drawLine(59, 0, 59, height - 1);
  if (graph.LimitLineY >= 0 && graph.LimitLineY < height) {
    p.setPen(QColor::fromRgba(SpeedGraph::LimitDash));
    // Dashes of two pixels with gaps of two: 0-1, 4-5 and so on up to 116-117.
    for (int x = 0; x <= 116; x += 4) {
      p.drawLine(x, graph.LimitLineY, x + 1, graph.LimitLineY);
    }
  }
  const auto &points = graph.polygon();
  const QPolygon area(QList<QPoint>(points.begin(), points.end()));
  p.setPen(QColor::fromRgba(SpeedGraph::Outline));
  p.setBrush(QColor::fromRgba(SpeedGraph::Fill));
  p.drawPolygon(area);
  return image;
}

SpeedGraphView::SpeedGraphView(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("msb_speedgraph32"));
  setToolTip(QStringLiteral("Speed graph (2 min)"));
  // Qt does not clear the background with this set, so paintEvent has to fill the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The width is the graph's; the status bar's height decides the rest.
  setFixedWidth(SpeedGraph::Width);
  setMinimumHeight(16);
}

QSize SpeedGraphView::sizeHint() const {
  return QSize(SpeedGraph::Width, 16);
}

void SpeedGraphView::showGraph(const SpeedGraph &graph) {
  // m_samples starts at 0, so it takes m_shown to let a first graph with no samples through.
  if (m_shown && graph.Samples == m_samples) {
    return;
  }
  m_shown = true;
  m_samples = graph.Samples;
  m_image = SpeedGraphImage(graph);
  ++m_renders;
  update();
}

void SpeedGraphView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(SpeedGraph::Background));
  if (!m_image.isNull()) {
    // The panel may be taller than the graph: keep it centred, pixel for pixel.
    p.drawImage(QPoint(0, (height() - m_image.height()) / 2), m_image);
  }
}
