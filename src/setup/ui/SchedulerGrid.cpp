/*
 * Places hour labels above and day labels beside a ScheduleImage, with a line of text below, and
 * connects them to the grid's logic. The logic calls back to draw a cell, to show a text and to
 * report a change, which is passed on as scheduleChanged. setSchedule() hands it the week to work
 * on and redraws the picture.
 */
#include "setup/ui/SchedulerGrid.h"

#include "foundation/ui/LanguageHook.h"
#include "setup/ui/ScheduleImage.h"

#include <QFont>
#include <QLabel>

namespace {

// The picture starts at (32, 16); the labels are placed with the same offsets and must move with
// it.
constexpr int DayColumnWidth = 32;
constexpr int HourRowHeight = 16;
constexpr int LimitRowHeight = 20;

QLabel *fixedLabel(QWidget *parent, const QString &name, const QString &text, const QRect &place,
                   Qt::Alignment alignment) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(alignment);
  label->setGeometry(place);
  return label;
}

} // namespace

SchedulerGrid::SchedulerGrid(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SchedulerGrid"));
  setProperty("languageSection", QStringLiteral("SchedulerGrid"));
  const int cell = ScheduleGridLogic::CellSize;
  for (int hour = 0; hour < ScheduleGridLogic::Columns; ++hour) {
    // Padded to two digits, so hour 7 gives the caption "07" and the object name "sched_07_label".
    const QString text = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    QLabel *label = fixedLabel(this, QStringLiteral("sched_%1_label").arg(text), text,
                               QRect(DayColumnWidth + hour * cell, 0, cell + 1, HourRowHeight),
                               Qt::AlignCenter);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    label->setFont(small);
  }
  // The first text goes into the object name, the second is the caption. Row 0 is Monday.
  static const char *const days[7][2] = {{"mon", "Mon"}, {"tue", "Tue"}, {"wed", "Wed"},
                                         {"thu", "Thu"}, {"fri", "Fri"}, {"sat", "Sat"},
                                         {"sun", "Sun"}};
  for (int row = 0; row < ScheduleGridLogic::Rows; ++row) {
    fixedLabel(this, QStringLiteral("sched_%1_label").arg(QLatin1String(days[row][0])),
               QString::fromLatin1(days[row][1]),
               QRect(0, HourRowHeight + row * cell, DayColumnWidth - 4, cell + 1),
               Qt::AlignRight | Qt::AlignVCenter);
  }
  m_image = new ScheduleImage(m_logic, this);
  m_image->move(DayColumnWidth, HourRowHeight);
  m_limits =
      fixedLabel(this, QStringLiteral("limitsdisplay_label"), ScheduleGridLogic::defaultText(),
                 QRect(DayColumnWidth, HourRowHeight + ScheduleGridLogic::Height + 4,
                       ScheduleGridLogic::Width, LimitRowHeight),
                 Qt::AlignLeft | Qt::AlignVCenter);
  // With a picture of 409 x 120 this gives 32 + 409 = 441 by 16 + 120 + 4 + 20 = 160 pixels.
  setFixedSize(DayColumnWidth + ScheduleGridLogic::Width,
               HourRowHeight + ScheduleGridLogic::Height + 4 + LimitRowHeight);

  // Set after the picture and the text label have been created, because the callbacks use both.
  m_logic.DrawScheduleCell = [this](int column, int row, bool highlight, int level) {
    m_image->DrawScheduleCell(column, row, highlight, level);
  };
  m_logic.ShowLabel = [this](const QString &text) { m_limits->setText(text); };
  m_logic.Changed = [this] { emit scheduleChanged(); };
  new LanguageHook(this, [this] { retranslate(); });
}

SchedulerGrid::~SchedulerGrid() = default;

void SchedulerGrid::setSchedule(TWeekSchedule *schedule) {
  m_logic.setSchedule(schedule);
  // The picture keeps its old cells until they are drawn again, so a new schedule needs a full
  // redraw.
  DrawSchedule();
}

void SchedulerGrid::DrawSchedule() {
  m_logic.DrawSchedule();
}

void SchedulerGrid::retranslate() {
  // While the mouse is over a cell the label belongs to that cell, so the default text is renewed
  // only when none is hovered.
  if (m_logic.ScheduleHoverCell == ScheduleGridLogic::NoCell) {
    m_limits->setText(ScheduleGridLogic::defaultText());
  }
}
