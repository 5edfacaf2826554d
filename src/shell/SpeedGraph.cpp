/*
 * Keeps a polygon of recent speeds and scales speeds to pixel rows and tray icon levels. After
 * reset sets the height and a flat line, addSecond moves the line one pixel left and puts the new
 * value at the right edge. Points 0 and 123 stay on the base line and close the area.
 */
#include "shell/SpeedGraph.h"

#include <algorithm>
#include <cmath>

namespace {
// A MaxSpeed of 0 (possible after the options dialog) must not divide by zero.
double scaleKB(int maxSpeedKB) {
  return double(std::max(1, maxSpeedKB));
}
} // namespace

void SpeedGraph::reset(int height) {
  m_height = height;
  m_points[0] = QPoint(Width, height);
  m_points[1] = QPoint(Width, height);
  for (int i = 2; i <= 121; ++i) {
    m_points[i] = QPoint(Width + 1 - i, height);
  }
  m_points[122] = QPoint(-1, height);
  m_points[123] = QPoint(-1, height);
  LimitLineY = height;
  ++Samples; // a new start is a change the view must show too
}

// Row 0 is the top. With height 21 and a maximum of 1000 KB, 512000 bytes per second gives row 10,
// and speed 0 gives row 20; speeds above the maximum stay at row 0.
int SpeedGraph::speedY(quint32 speed, int maxSpeedKB, int height) {
  const int h = height - 1;
  const double y = std::round(double(speed) / (scaleKB(maxSpeedKB) * 1024.0) * h);
  return h - int(std::min<double>(h, y));
}

int SpeedGraph::limitY(qint64 limit, int maxSpeedKB, int height) {
  if (limit < 1) {
    return height;
  }
  const int h = height - 1;
  const double y = std::round(double(limit) / 1024.0 / scaleKB(maxSpeedKB) * h);
  return h - int(std::min<double>(h, y));
}

void SpeedGraph::ShiftSpeedGraph(int dx, int dy) {
  for (int i = 2; i <= 121; ++i) {
    m_points[i] += QPoint(dx, dy);
  }
}

void SpeedGraph::addSecond(quint32 currentSpeed, bool connected, qint64 limitBytesPerSecond,
                           int maxSpeedKB) {
  const int y = connected ? speedY(currentSpeed, maxSpeedKB, m_height) : m_height;
  LimitLineY = limitY(limitBytesPerSecond, maxSpeedKB, m_height);
  ShiftSpeedGraph(-1, 0);
  // Runs from the high index down so that each point is copied before it is overwritten.
  for (int i = 122; i >= 3; --i) {
    m_points[i] = m_points[i - 1];
  }
  m_points[2] = QPoint(Width - 1, y);
  m_points[1] = QPoint(Width, y);
  m_points[122].setY(m_points[121].y());
  m_points[122].setX(-1);
  ++Samples;
}

int trayIconIndex(bool speedInTray, bool connected, quint32 currentSpeed, int maxSpeedKB) {
  if (!speedInTray || !connected) {
    return 0;
  }
  const double level = std::round(double(currentSpeed) / 1024.0 / scaleKB(maxSpeedKB) * 16.0);
  return 1 + int(std::min(16.0, level));
}
