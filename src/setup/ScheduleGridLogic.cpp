/*
 * Turns mouse events on the grid into level changes in the attached schedule and into paint and
 * label callbacks. A press records the start cell and the button, a move tracks the hovered cell
 * and paints levels while a button is held, and a release changes a level only on the start cell
 * and without a drag. level() gives -1 without a schedule or outside the table, and draw() and
 * setLevel() rely on that to do nothing.
 */
#include "setup/ScheduleGridLogic.h"

#include "foundation/LangConsts.h"

#include <QtGlobal>

#include <array>

namespace {

// Indexed by level, 0 to 10; levelColour() adds the opaque alpha, so level 10 gives 0xFF008C12.
constexpr std::array<quint32, 11> LevelColours = {
    0x000000, 0x636363, 0x8C8C8C, 0xAFAFAF, 0xD8D8D8, 0xFFFFFF,
    0xD3FF8C, 0xAFFF3F, 0x95D836, 0x45AF25, 0x008C12,
};

QString dayName(int row) {
  static constexpr std::array<LangConst, 7> days = {
      LangConst::setup_days_monday,    LangConst::setup_days_tuesday,
      LangConst::setup_days_wednesday, LangConst::setup_days_thursday,
      LangConst::setup_days_friday,    LangConst::setup_days_saturday,
      LangConst::setup_days_sunday};
  return row >= 0 && row < 7 ? LangText(days[size_t(row)]) : QString();
}

} // namespace

QPoint ScheduleGridLogic::CellAtPoint(int x, int y) {
  // The closing border line falls to the last cell: x = 408 gives 408 / 17 = 24, clamped to column
  // 23, and y = 119 gives 7, clamped to row 6.
  return {qMin(x / CellSize, Columns - 1), qMin(y / CellSize, Rows - 1)};
}

bool ScheduleGridLogic::insideGrid(int x, int y) {
  return x >= 0 && x <= Width - 1 && y >= 0 && y <= Height - 1;
}

bool ScheduleGridLogic::levelColour(int level, quint32 &argb) {
  if (level < 0 || level >= int(LevelColours.size())) {
    return false;
  }
  argb = LevelColours[size_t(level)] | 0xFF000000u;
  return true;
}

QString ScheduleGridLogic::cellText(int column, int row, int level) {
  QString limit;
  if (level == 0) {
    limit = LangText(LangConst::setup_nodownloading);
  } else if (level >= 1 && level <= 9) {
    limit = QString::number(level * 10) + QLatin1Char('%');
  } else if (level == NoLimitLevel) {
    limit = LangText(LangConst::setup_nolimit);
  } else {
    return {};
  }
  // Padded to two digits, so column 8 reads "08:00-08:59".
  const QString hour = QStringLiteral("%1").arg(column, 2, 10, QLatin1Char('0'));
  return dayName(row) + QLatin1Char(' ') + hour + QStringLiteral(":00-") + hour +
         QStringLiteral(":59 - ") + limit;
}

QString ScheduleGridLogic::defaultText() {
  return LangText(LangConst::setup_defdisplaylimit);
}

int ScheduleGridLogic::level(QPoint cell) const {
  if (!m_schedule || cell.x() < 0 || cell.x() >= Columns || cell.y() < 0 || cell.y() >= Rows) {
    return -1;
  }
  // The table is indexed day first, then hour, the reverse of the point's x and y order.
  return (*m_schedule)[size_t(cell.y())][size_t(cell.x())];
}

void ScheduleGridLogic::resetMouseState() {
  ScheduleHoverCell = NoCell;
  ScheduleStartCell = NoCell;
  ScheduleLeftDown = false;
  ScheduleRightDown = false;
  ScheduleDragged = false;
}

void ScheduleGridLogic::draw(QPoint cell, bool highlight) {
  if (DrawScheduleCell && level(cell) >= 0) {
    DrawScheduleCell(cell.x(), cell.y(), highlight, level(cell));
  }
}

void ScheduleGridLogic::setLevel(QPoint cell, int value) {
  // The test for >= 0 doubles as the bounds check for the write below, and an equal value is
  // skipped so that Changed reports real changes only.
  if (m_schedule && level(cell) >= 0 && level(cell) != value) {
    (*m_schedule)[size_t(cell.y())][size_t(cell.x())] = quint8(value);
    if (Changed) {
      Changed();
    }
  }
}

void ScheduleGridLogic::showCell(QPoint cell) {
  // A level without a text leaves the label as it is.
  const QString text = cellText(cell.x(), cell.y(), level(cell));
  if (ShowLabel && !text.isEmpty()) {
    ShowLabel(text);
  }
}

void ScheduleGridLogic::unhighlight() {
  if (ScheduleHoverCell != NoCell) {
    draw(ScheduleHoverCell, false);
  }
  ScheduleHoverCell = NoCell;
}

void ScheduleGridLogic::DrawSchedule() {
  // Forgets a held button too, so a drag does not carry on into a newly painted schedule.
  resetMouseState();
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      draw({column, row}, false);
    }
  }
}

void ScheduleGridLogic::Image1MouseDown(Button button, int x, int y) {
  if (!insideGrid(x, y)) {
    return;
  }
  // Recorded for any button: Button::Other sets neither flag, yet its release with Shift or Ctrl
  // still changes the cell.
  ScheduleStartCell = CellAtPoint(x, y);
  if (button == Button::Left) {
    ScheduleLeftDown = true;
    ScheduleRightDown = false;
  } else if (button == Button::Right) {
    ScheduleLeftDown = false;
    ScheduleRightDown = true;
  }
}

void ScheduleGridLogic::Image1MouseMove(int x, int y) {
  if (!insideGrid(x, y)) {
    unhighlight();
    return;
  }
  const QPoint cell = CellAtPoint(x, y);
  // Moves within the hovered cell end here, so a slight shake between press and release does not
  // become a drag.
  if (cell == ScheduleHoverCell) {
    return;
  }
  unhighlight();
  ScheduleHoverCell = cell;
  if ((ScheduleLeftDown || ScheduleRightDown) && ScheduleStartCell != NoCell) {
    // Stays set even if the pointer comes back to the start cell, so the release there is not
    // taken for a click.
    ScheduleDragged = true;
    setLevel(cell, level(ScheduleStartCell));
  }
  draw(cell, true);
  showCell(cell);
}

void ScheduleGridLogic::Image1MouseUp(int x, int y, bool shift, bool ctrl) {
  if (insideGrid(x, y)) {
    const QPoint cell = CellAtPoint(x, y);
    if (cell == ScheduleStartCell && !ScheduleDragged) {
      const int before = level(cell);
      int after = before;
      // True when exactly one of the two keys is held; with both held the cell keeps its level,
      // with neither it goes one step.
      if (shift != ctrl) {
        after = shift ? NoLimitLevel : 0;
      } else if (!shift) {
        if (ScheduleLeftDown) {
          // The steps wrap round: the left button goes 9, 10, 0 and the right button 1, 0, 10.
          after = before >= NoLimitLevel ? 0 : before + 1;
        } else if (ScheduleRightDown) {
          after = before <= 0 ? NoLimitLevel : before - 1;
        }
      }
      if (after != before) {
        setLevel(cell, after);
        if (cell != ScheduleHoverCell) {
          unhighlight();
          ScheduleHoverCell = cell; // so that leaving it takes the red border off
        }
        draw(cell, true);
      }
    }
    // Comes after the change, so the label shows the new level.
    showCell(cell);
  }
  // Cleared for a release outside the grid as well, otherwise the next move inside would go on
  // painting.
  ScheduleLeftDown = false;
  ScheduleRightDown = false;
  ScheduleDragged = false;
}

// The button flags are left alone, so a drag that leaves the grid and returns before the release
// continues.
void ScheduleGridLogic::Image1MouseLeave() {
  unhighlight();
  if (ShowLabel) {
    ShowLabel(defaultText());
  }
}
