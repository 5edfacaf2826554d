#pragma once

#include <QPoint>

#include <array>

// The two-minute speed graph of the status bar: 120 pixels wide, one pixel a
// second, the newest second at the right edge. The polygon of 124 points is
// the area under the last two minutes of speed; it is shifted in place each
// second. The window paints it (colours below) over its background.
class SpeedGraph {
public:
  static constexpr int Width = 120;
  static constexpr int PointCount = 124;
  // ARGB colours of the drawing.
  static constexpr unsigned Background = 0xFFBBEFBB;
  static constexpr unsigned MinuteMark = 0xFF82CC82; // vertical line at x = 59
  static constexpr unsigned LimitDash = 0xFF00A0A0;  // dashes at x = 0, 4, ... 116
  static constexpr unsigned Fill = 0xA089D789;
  static constexpr unsigned Outline = 0x96007F00;

  // The start polygon for an image of `height` pixels: (120, H), (120, H),
  // (119, H) ... (0, H), (-1, H), (-1, H).
  void reset(int height);
  // One second: the speed line moves in at the right edge.
  void addSecond(quint32 currentSpeed, bool connected, qint64 limitBytesPerSecond, int maxSpeedKB);
  // Moves points 2 to 121 by (dx, dy).
  void ShiftSpeedGraph(int dx, int dy);

  static int speedY(quint32 speed, int maxSpeedKB, int height);
  static int limitY(qint64 limit, int maxSpeedKB, int height);

  const std::array<QPoint, PointCount> &polygon() const { return m_points; }
  int height() const { return m_height; }
  int LimitLineY = 0;
  // Counts the changes (each reset and each second), so a view repaints
  // only when a sample came in.
  quint64 Samples = 0;

private:
  std::array<QPoint, PointCount> m_points{};
  int m_height = 0;
};

// The tray icon's image: 0 the plain icon, 1 the empty level bar, 2 to 17 the
// bar filled 1 to 16 pixels.
int trayIconIndex(bool speedInTray, bool connected, quint32 currentSpeed, int maxSpeedKB);
