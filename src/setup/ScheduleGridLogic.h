#pragma once

#include "foundation/Options.h"

#include <QPoint>
#include <QString>

#include <functional>

// The mouse rules of the weekly schedule grid, without widgets: 7 rows (Monday
// first) by 24 columns (the hours), cells of 17 pixels that share their
// one-pixel border lines. A click raises or lowers one cell's level, Shift and
// Ctrl set "no limit" and "no downloading", a drag copies the level of the
// cell where the button went down over every cell the mouse enters. The
// table is edited in place; the view paints through DrawScheduleCell and
// shows the label text it is handed. Main thread only.
class ScheduleGridLogic {
public:
  static constexpr int CellSize = 17;
  static constexpr int Columns = 24;
  static constexpr int Rows = 7;
  static constexpr int Width = Columns * CellSize + 1; // 409
  static constexpr int Height = Rows * CellSize + 1;   // 120
  static constexpr quint8 NoLimitLevel = 10;
  static constexpr QPoint NoCell{-1, -1};

  enum class Button { Left, Right, Other };

  // The view's side: paint one cell (column, row, highlighted, level) and
  // show the label's text.
  std::function<void(int column, int row, bool highlight, int level)> DrawScheduleCell;
  std::function<void(const QString &text)> ShowLabel;
  // A cell of the table took another level.
  std::function<void()> Changed;

  // The table edited in place; null: nothing to edit.
  void setSchedule(TWeekSchedule *schedule) { m_schedule = schedule; }
  TWeekSchedule *schedule() const { return m_schedule; }

  // The cell under a point of the grid (column, row), clamped to the last ones.
  static QPoint CellAtPoint(int x, int y);
  static bool insideGrid(int x, int y);
  // The fill of a level (0xAARRGGBB); levels above 10 have none (the painter keeps the
  // fill it had).
  static bool levelColour(int level, quint32 &argb);
  // "Monday 08:00-08:59 - 40%"; empty for a level without a text.
  static QString cellText(int column, int row, int level);
  static QString defaultText();

  int level(QPoint cell) const;

  // Resets the mouse state and paints every cell, none highlighted.
  void DrawSchedule();

  void Image1MouseDown(Button button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp(int x, int y, bool shift, bool ctrl);
  void Image1MouseLeave();

  // Mouse state, reset whenever the grid is painted anew.
  QPoint ScheduleHoverCell = NoCell;
  QPoint ScheduleStartCell = NoCell;
  bool ScheduleLeftDown = false;
  bool ScheduleRightDown = false;
  bool ScheduleDragged = false;

private:
  void resetMouseState();
  void draw(QPoint cell, bool highlight);
  void setLevel(QPoint cell, int level);
  void showCell(QPoint cell);
  void unhighlight();

  TWeekSchedule *m_schedule = nullptr;
};
