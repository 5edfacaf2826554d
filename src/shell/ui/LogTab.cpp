#include "shell/ui/LogTab.h"

#include "foundation/LogModel.h"
#include "foundation/ui/SkinColors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// logtreePaintText: the row's level picks its colour.
class LogRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const int level = index.data(LogModel::LevelRole).toInt();
    const QColor colour = level == 1   ? SkinColors.LogInfoText
                          : level == 2 ? SkinColors.LogErrorText
                                       : SkinColors.WindowTextColor;
    option->palette.setColor(QPalette::Text, colour);
  }
};

} // namespace

LogTree::LogTree(LogModel &model, QWidget *parent) : QTreeView(parent), m_model(model) {
  setObjectName(QStringLiteral("logtree"));
  setModel(&model);
  setItemDelegate(new LogRowDelegate(this));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setContextMenuPolicy(Qt::CustomContextMenu);

  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("LOG_popup"));
  m_copy = m_popup->addAction(QStringLiteral("Copy"));
  m_copy->setObjectName(QStringLiteral("log_Copy_menuitem"));
  m_copy->setShortcut(QKeySequence::Copy);
  m_copy->setShortcutContext(Qt::WidgetShortcut);
  m_clear = m_popup->addAction(QStringLiteral("Clear"));
  m_clear->setObjectName(QStringLiteral("log_clear_menuitem"));
  m_clear->setShortcut(QKeySequence::Delete);
  m_clear->setShortcutContext(Qt::WidgetShortcut);
  addAction(m_copy);
  addAction(m_clear);
  connect(m_copy, &QAction::triggered, this, &LogTree::log_Copy_menuitemClick);
  connect(m_clear, &QAction::triggered, this, &LogTree::log_clear_menuitemClick);
  connect(m_popup, &QMenu::aboutToShow, this, &LogTree::LOG_popupPopup);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { m_popup->popup(viewport()->mapToGlobal(pos)); });
  // Follow the newest row while the view is at the bottom. A hidden view
  // (another tab in front) does it when it shows: scrolling lays out every
  // row, and a download adds rows many times a second. Its scroll bar stays
  // as it was last seen, so the test still tells whether it followed.
  connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex &, int first, int last) { oldestRowsGoing(first, last); });
  connect(&model, &QAbstractItemModel::rowsRemoved, this, &LogTree::oldestRowsGone);
  connect(&model, &QAbstractItemModel::rowsInserted, this, [this] {
    QScrollBar *bar = verticalScrollBar();
    if (bar->value() < bar->maximum() - 1) {
      return;
    }
    if (isVisible()) {
      scrollToBottom();
    } else {
      m_followWhenShown = true;
    }
  });
}

void LogTree::oldestRowsGoing(int first, int last) {
  const QScrollBar *bar = verticalScrollBar();
  m_atEndBeforeRemoval = bar->value() >= bar->maximum() - 1;
  m_valueBeforeRemoval = bar->value();
  const int rows = last - first + 1;
  m_removedHeight = verticalScrollMode() == QAbstractItemView::ScrollPerItem
                        ? rows
                        : rows * qMax(indexRowSizeHint(m_model.index(first, 0)), 1);
}

void LogTree::oldestRowsGone() {
  if (!isVisible()) {
    // Not laid out while hidden: the scroll bar keeps its range, so the
    // value alone moves (or the view follows the end when it shows).
    if (m_atEndBeforeRemoval) {
      m_followWhenShown = true;
    } else {
      verticalScrollBar()->setValue(qMax(m_valueBeforeRemoval - m_removedHeight, 0));
    }
    return;
  }
  // The removal dropped the laid-out rows; lay them out again so that the
  // scroll range is right before the view is placed.
  executeDelayedItemsLayout();
  if (m_atEndBeforeRemoval) {
    scrollToBottom();
  } else {
    verticalScrollBar()->setValue(qMax(m_valueBeforeRemoval - m_removedHeight, 0));
  }
}

void LogTree::showEvent(QShowEvent *event) {
  QTreeView::showEvent(event);
  if (m_followWhenShown) {
    m_followWhenShown = false;
    scrollToBottom();
  }
}

void LogTree::LOG_popupPopup() {
  m_copy->setEnabled(m_model.rowCount() > 0);
}

void LogTree::log_Copy_menuitemClick() {
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) {
    return;
  }
  QString text;
  for (const QModelIndex &row : rows) {
    text += m_model.text(row.row()) + QStringLiteral("\r\n");
  }
  QApplication::clipboard()->clear();
  QApplication::clipboard()->setText(text);
}

void LogTree::log_clear_menuitemClick() {
  m_model.clear();
}
