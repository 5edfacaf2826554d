#pragma once

#include "foundation/Options.h"
#include "setup/ScheduleGridLogic.h"

#include <QWidget>

class QLabel;
class ScheduleImage;

// The weekly speed schedule, hour by hour: the painted grid `Image1` with
// the hours "00" .. "23" above its columns, the days "Mon" .. "Sun" left of
// its rows and `limitsdisplay_label` under it, which names the cell under the
// mouse with its hour range and limit. The grid edits the table it is given
// in place (the options dialog's working copy), so OK or Cancel of the host
// decides what is kept. The fixed labels translate from the language files'
// section [SchedulerGrid].
//
//   auto *grid = new SchedulerGrid(page);
//   grid->setSchedule(&setupOptions.WeekSchedule); // paints it
class SchedulerGrid : public QWidget {
  Q_OBJECT
public:
  explicit SchedulerGrid(QWidget *parent = nullptr);
  ~SchedulerGrid() override;

  // The table to edit (it must outlive the grid or be replaced); paints it.
  void setSchedule(TWeekSchedule *schedule);
  TWeekSchedule *schedule() const { return m_logic.schedule(); }
  // Paints every cell anew from the table and resets the mouse state.
  void DrawSchedule();

  ScheduleImage *image() const { return m_image; }
  QLabel *limitsdisplayLabel() const { return m_limits; }
  const ScheduleGridLogic &state() const { return m_logic; }

signals:
  // A cell's level changed (a click or a drag).
  void scheduleChanged();

private:
  void retranslate();

  ScheduleGridLogic m_logic;
  ScheduleImage *m_image = nullptr;
  QLabel *m_limits = nullptr;
};
