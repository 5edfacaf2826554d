/*
 * Shows the connection control's rows in a tree view and turns the popup's choices into calls on
 * that control. A 500 ms timer and the popup's handlers end in Sync(), which has the model compare
 * itself with the control and signal the changes. The view then repaints through the delegate,
 * which reads percent, speed, disabled and SSL state from the model's roles and keeps no row data
 * of its own. The popup's entries are enabled from the state found when it opens, and the add menu
 * must be filled by BuildAddThreadMenu() first.
 */
#include "engine/ui/ThreadTree.h"

#include "engine/ui/ThreadRowTexts.h"
#include "engine/ui/ThreadRowsModel.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "foundation/ui/IconOnBackground.h"
#include "foundation/ui/ProgressCell.h"
#include "foundation/ui/SkinColors.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// threadtreePaintText, threadtreeBeforeCellPaint, threadtreeGetImageIndex.
class ThreadRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Draws the bar for a status cell with progress and leaves other cells to the base class. The
  // base paint also calls initStyleOption(), so text colour and padlock come out the same on both
  // roads.
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    const int percent = index.data(ThreadRowsModel::PercentRole).toInt();
    // A negative percent means no bar; 0 already draws one.
    if (index.column() != ThreadRowsModel::ColStatus || percent < 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The style draws the cell first, with its selection background, because the bar has to lie on
    // top of it.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const bool disabled = index.data(ThreadRowsModel::DisabledRole).toBool();
    const QString text = ThreadSpeedText(index.data(ThreadRowsModel::SpeedRole).toString());
    DrawProgressCell(*painter, option.rect, text, percent,
                     disabled ? SkinColors.BarConnectionOff : SkinColors.BarConnection);
  }

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool disabled = index.data(ThreadRowsModel::DisabledRole).toBool();
    // Set for each cell, so a disabled worker's whole row turns grey and not just its bar.
    option->palette.setColor(QPalette::Text,
                             disabled ? SkinColors.ButtonShadowColor : SkinColors.WindowTextColor);
    if (index.column() == ThreadRowsModel::ColServer &&
        index.data(ThreadRowsModel::SslRole).toBool()) {
      option->icon = IconOnBackground(sslIcon(disabled), option->palette.color(QPalette::Base));
      // The style leaves the icon out unless this feature is set.
      option->features |= QStyleOptionViewItem::HasDecoration;
      option->decorationSize = QSize(16, 16);
    }
  }

private:
  // Images 12 and 13: a padlock, greyed for a disabled worker.
  static QIcon sslIcon(bool disabled) {
    // Each of the two icons is drawn on first use and then kept, since painting asks for them
    // again and again.
    static QIcon icons[2];
    QIcon &icon = icons[disabled ? 1 : 0];
    if (icon.isNull()) {
      QPixmap pm(16, 16);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      const QColor body = disabled ? QColor(0xA0, 0xA0, 0xA0) : QColor(0xE0, 0xA0, 0x20);
      p.setPen(QPen(body.darker(150), 1.5));
      p.setBrush(Qt::NoBrush);
      // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse.
      // Its box runs from y 1.5 to 9.5, which puts the ends at 5.5, where the two straight legs go
      // on.
      p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
      p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 8));
      p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 8));
      p.setBrush(body);
      // Drawn last, so the body from y 7.5 covers the legs' ends at 8.
      p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1.5, 1.5);
      icon = QIcon(pm);
    }
    return icon;
  }
};

} // namespace

ThreadTree::ThreadTree(ConnectionControl &control, QWidget *parent)
    : QTreeView(parent), m_control(control), m_model(new ThreadRowsModel(control, this)) {
  setObjectName(QStringLiteral("threadtree"));
  // Must come before the resizeSection() calls below: the header has no sections until a model
  // gives it columns.
  setModel(m_model);
  setItemDelegate(new ThreadRowDelegate(this));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
  header()->resizeSection(ThreadRowsModel::ColNumber, 40);
  header()->resizeSection(ThreadRowsModel::ColAction, 120);
  header()->resizeSection(ThreadRowsModel::ColDescription, 360);
  header()->resizeSection(ThreadRowsModel::ColStatus, 140);
  new FreeWidthColumn(this, ThreadRowsModel::ColDescription);

  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("THR_popup"));
  m_addMenu = m_popup->addMenu(QStringLiteral("Add thread"));
  m_addMenu->setObjectName(QStringLiteral("THR_addthreadmenu"));
  m_addMenu->menuAction()->setObjectName(QStringLiteral("THR_addthreadmenuitem"));
  m_enable = m_popup->addAction(QStringLiteral("Enable thread"));
  m_enable->setObjectName(QStringLiteral("THR_enablethreadmenuitem"));
  m_disable = m_popup->addAction(QStringLiteral("Disable thread"));
  m_disable->setObjectName(QStringLiteral("THR_disablethreadmenuitem"));
  connect(m_enable, &QAction::triggered, this, &ThreadTree::THR_enablethreadmenuitemClick);
  connect(m_disable, &QAction::triggered, this, &ThreadTree::THR_disablethreadmenuitemClick);
  connect(m_popup, &QMenu::aboutToShow, this, &ThreadTree::THR_popupPopup);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    // Showing the menu emits aboutToShow, which runs this a second time; that does no harm, as it
    // just sets enabled states.
    THR_popupPopup();
    // The position comes in the viewport's coordinates, not the view's, which would be off by the
    // header's height.
    m_popup->popup(viewport()->mapToGlobal(pos));
  });
  BuildAddThreadMenu();

  m_timer = new QTimer(this);
  m_timer->setTimerType(Qt::PreciseTimer);
  m_timer->setInterval(500);
  connect(m_timer, &QTimer::timeout, this, &ThreadTree::Sync);
  m_timer->start();
}

// Searches the popup's children at any depth, so the add menu's entries are found too, such as
// "THR_addthread_3". Null when no action has the name.
QAction *ThreadTree::action(const QString &objectName) const {
  for (QAction *a : m_popup->findChildren<QAction *>()) {
    if (a->objectName() == objectName) {
      return a;
    }
  }
  if (m_addMenu->menuAction()->objectName() == objectName) {
    return m_addMenu->menuAction();
  }
  return nullptr;
}

void ThreadTree::Sync() {
  m_model->Sync();
}

// The selection model gives the rows in no fixed order; they are sorted so that the control gets
// them ascending.
QList<int> ThreadTree::selectedRows() const {
  QList<int> rows;
  for (const QModelIndex &index : selectionModel()->selectedRows()) {
    rows.append(index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Adding needs the connect button down and at least one entry in the add menu. Enable and disable
// look just at whether rows are selected, not at the state those rows are in.
void ThreadTree::THR_popupPopup() {
  m_addMenu->menuAction()->setEnabled(m_control.ConnectButtonDown &&
                                      !m_addMenu->actions().isEmpty());
  const bool any = !selectedRows().isEmpty();
  m_enable->setEnabled(any);
  m_disable->setEnabled(any);
}

// Neither the timer nor the popup calls this, so it has to be called again when the server groups
// change. Clearing deletes the old entries, so pointers to them got from action() must not be kept
// across a call.
void ThreadTree::BuildAddThreadMenu() {
  m_addMenu->clear();
  for (const TAddThreadItem &item : m_control.BuildAddThreadMenu()) {
    QAction *a = m_addMenu->addAction(item.Caption);
    a->setObjectName(QStringLiteral("THR_addthread_%1").arg(item.GroupNumber));
    a->setData(item.GroupNumber);
    // Copied for the lambda, because item refers to a list that is gone once the loop ends.
    const int group = item.GroupNumber;
    connect(a, &QAction::triggered, this, [this, group] { THR_addthreadmenuitemClick(group); });
  }
}

void ThreadTree::THR_enablethreadmenuitemClick() {
  m_control.SetRowsDisabled(selectedRows(), false);
  // Shows the new state at once instead of at the next timer tick.
  Sync();
}

void ThreadTree::THR_disablethreadmenuitemClick() {
  m_control.SetRowsDisabled(selectedRows(), true);
  Sync();
}

void ThreadTree::THR_addthreadmenuitemClick(int groupNumber) {
  m_control.AddConnectionThread(groupNumber);
  Sync();
}
