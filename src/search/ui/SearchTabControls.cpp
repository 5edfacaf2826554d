/*
 * Builds and serves the widgets that search tabs share: toolbar controls, search history,
 * selection, row colours, list files, and column and box widths kept in an ini file. The free
 * functions keep no state and work on what they are given; TimedStatus remembers the label's text
 * while a message stands. Loading and saving go in pairs that must use the same keys, and
 * selectedRecords() with selectRecords() can carry a selection over a refilled tree, by record
 * number instead of row.
 */
#include "search/ui/SearchTabControls.h"

#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/SearchHistory.h"
#include "foundation/ui/SkinColors.h"
#include "foundation/ui/ThemeIcons.h"
#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchResultProxy.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace SearchTabControls {

QToolButton *button(QToolBar *bar, const QString &name, const QString &text, const QString &hint,
                    bool checkable) {
  auto *b = new QToolButton(bar);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

QLabel *label(QToolBar *bar, const QString &name, const QString &text) {
  auto *l = new QLabel(text, bar);
  l->setObjectName(name);
  bar->addWidget(l);
  return l;
}

QComboBox *combo(QToolBar *bar, const QString &name, const QStringList &items, bool editable,
                 int width) {
  auto *c = new QComboBox(bar);
  c->setObjectName(name);
  c->addItems(items);
  c->setEditable(editable);
  if (editable) {
    // Enter would otherwise add the typed text to the list, which rememberSearch() manages.
    c->setInsertPolicy(QComboBox::NoInsert);
  }
  c->setMinimumWidth(qMax(25, width));
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  bar->addWidget(c);
  return c;
}

QStringList items(const QComboBox *box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) {
    out << box->itemText(i);
  }
  return out;
}

void rememberSearch(QComboBox *box, int limit) {
  QStringList list = items(box);
  // Read before clear() and addItems(), which both change the edit line.
  const QString text = box->currentText();
  ManageSearchCombos(list, text, limit);
  box->clear();
  box->addItems(list);
  box->setEditText(text);
}

QList<int> selectedRecords(const QTreeView *tree) {
  QList<int> out;
  // selectedRows() lists rows selected across all columns. RecordRole passes through a proxy, so
  // no index needs mapping.
  for (const QModelIndex &i : tree->selectionModel()->selectedRows()) {
    out << i.data(SearchResultModel::RecordRole).toInt();
  }
  return out;
}

// Walks the top rows alone, so file rows are not selected again. The ranges run over all columns,
// as selectedRows() needs, and are set in one step; if no record is found, the selection is
// cleared.
void selectRecords(QTreeView *tree, const QList<int> &records) {
  QAbstractItemModel *model = tree->model();
  QItemSelection selection;
  for (int r = 0; r < model->rowCount(); ++r) {
    const QModelIndex i = model->index(r, 0);
    if (records.contains(i.data(SearchResultModel::RecordRole).toInt())) {
      selection.select(i, model->index(r, model->columnCount() - 1));
    }
  }
  tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QVariant rowColour(bool incomplete, bool collection, int role) {
  const bool back = role == Qt::BackgroundRole;
  QColor c;
  if (incomplete) {
    c = collection
            ? (back ? SkinColors.SearchIncompleteCollectionBack
                    : SkinColors.SearchIncompleteCollectionText)
            : (back ? SkinColors.SearchIncompletePostBack : SkinColors.SearchIncompletePostText);
  } else {
    c = collection ? (back ? SkinColors.SearchCollectionBack : SkinColors.SearchCollectionText)
                   : (back ? SkinColors.SearchPostBack : SkinColors.SearchPostText);
  }
  // Before the first skin fill the slots are unset: keep the view's own.
  if (!c.isValid() || (back && c == QColor(Qt::black))) {
    return {};
  }
  return c;
}

void offerPlay(QAction *play, bool addEnabled, bool playing) {
  play->setEnabled(addEnabled && !playing);
  play->setToolTip(playing ? LangText(LangConst::search_play_while_playing) : play->text());
}

QIcon passwordIcon() {
  return ThemeIcon(QStringLiteral("dialog-password"));
}

QIcon nfoIcon() {
  return ThemeIcon(QStringLiteral("text-x-generic"));
}

QString settingsFileToRead(const QString &miscFolder, const QString &fileName) {
  const QDir misc(miscFolder);
  const QString own = misc.filePath(fileName);
  // Once the file named by settingsFileToWrite() has been saved, it is found here and config.zdk
  // is no longer used.
  return QFile::exists(own) ? own : misc.filePath(QStringLiteral("config.zdk"));
}

QString settingsFileToWrite(const QString &miscFolder, const QString &fileName) {
  QDir().mkpath(miscFolder);
  return QDir(miscFolder).filePath(fileName);
}

QStringList applyFilter(const QLineEdit *edit, const QToolButton *excludeToggle,
                        SearchResultProxy *proxy, bool caseInsensitive) {
  // " foo  bar " gives foo and bar; a blank box gives no words, and the proxy then shows every row
  // even in exclude mode.
  const QStringList words = edit->text().trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  proxy->setFilterWords(words, !excludeToggle->isChecked(), caseInsensitive);
  return words;
}

QStringList readListFile(const QString &path) {
  QFile f(path);
  // A file over 4 MiB is refused like a missing one; the caller cannot tell either from an empty
  // list.
  if (f.size() > 4 * 1024 * 1024 || !f.open(QIODevice::ReadOnly)) {
    return {};
  }
  QStringList lines;
  for (const QByteArray &line : f.readAll().split('\n')) {
    const QString t = QString::fromUtf8(line).trimmed();
    if (!t.isEmpty()) {
      lines << t;
    }
  }
  return lines;
}

bool writeListFile(const QString &path, const QStringList &lines) {
  // QSaveFile replaces the old file in commit(), so after a failed write the old list stays.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    return false;
  }
  for (const QString &line : lines) {
    f.write(line.toUtf8() + '\n');
  }
  return f.commit();
}

void loadColumns(const IniFile &ini, const QString &section, QHeaderView *header,
                 const QList<int> &widths, const QList<int> &positions) {
  QList<QPair<int, int>> order;
  for (int c = 0; c < widths.size(); ++c) {
    const QString key = QStringLiteral("Column%1").arg(c);
    // A stored width of 5 becomes 10, one of 5000 becomes 2000.
    header->resizeSection(
        c, qBound(10, ini.readInteger(section, key + QStringLiteral("Width"), widths.at(c)), 2000));
    header->setSectionHidden(c, !ini.readBool(section, key + QStringLiteral("Visible"), true));
    order << qMakePair(
        ini.readInteger(section, key + QStringLiteral("Position"), positions.value(c, c)), c);
  }
  // Pairs sort by position, then by column: positions 2, 0, 1 give the columns 1, 2, 0 from left
  // to right.
  std::stable_sort(order.begin(), order.end());
  for (int visual = 0; visual < order.size(); ++visual) {
    // Going from left to right, a move does not disturb the places already filled.
    header->moveSection(header->visualIndex(order.at(visual).second), visual);
  }
}

void saveColumns(IniFile &ini, const QString &section, const QHeaderView *header) {
  for (int c = 0; c < header->count(); ++c) {
    const QString key = QStringLiteral("Column%1").arg(c);
    ini.writeInteger(section, key + QStringLiteral("Width"), header->sectionSize(c));
    ini.writeInteger(section, key + QStringLiteral("Position"), header->visualIndex(c));
    ini.writeBool(section, key + QStringLiteral("Visible"), !header->isSectionHidden(c));
  }
}

void loadBoxWidth(const IniFile &ini, const QString &section, const QString &key, int fallback,
                  QWidget *box) {
  box->setMinimumWidth(qBound(25, ini.readInteger(section, key, fallback), 2000));
}

void saveBoxWidth(IniFile &ini, const QString &section, const QString &key, const QWidget *box) {
  // Saves the minimum width, which loadBoxWidth() sets, because the layout may stretch the actual
  // one.
  ini.writeInteger(section, key, box->minimumWidth());
}

void TimedStatus::show(const QString &text, QObject *owner) {
  // A second message during the first must not save the first as the label's own text.
  if (!m_saved) {
    m_text = m_label->text();
    m_saved = true;
  }
  m_label->setText(text);
  if (!m_timer) {
    m_timer = new QTimer(owner);
    m_timer->setSingleShot(true);
    m_timer->setInterval(3000);
    // The lambda holds this, so the object must outlive the timer, which belongs to the owner of
    // the first call.
    QObject::connect(m_timer, &QTimer::timeout, owner, [this] { restore(); });
  }
  // The 3 seconds begin anew: with messages at 0 and 2 seconds the old text returns at 5.
  m_timer->start();
}

void TimedStatus::restore() {
  // After an early call the timer's later one finds nothing saved and leaves the label alone.
  if (m_saved) {
    m_label->setText(m_text);
    m_saved = false;
  }
}

} // namespace SearchTabControls
