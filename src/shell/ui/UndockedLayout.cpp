/*
 * Copies the look of an undocked tab between its window and one section of the ini file: box
 * widths, list columns, toolbar places and the explorer's folder panel. Both directions first look
 * up the section's key table and do nothing when there is none. Widgets are found by object name,
 * and a box, list or panel the window lacks is skipped.
 */
#include "shell/ui/UndockedLayout.h"

#include "foundation/IniFile.h"
#include "foundation/SearchTabKeys.h"
#include "shell/ui/MainWindowSettings.h"

#include <QAction>
#include <QHeaderView>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

namespace {

using BoxWidth = TabLayoutKeys::BoxWidth;

// One section's keys: toolbar prefix, number of toolbars, box keys with their widgets, then the
// list and its column count, null and 0 where no list is kept.
struct TabLayout {
  const char *section;
  TabLayoutKeys keys;
};

// The shell's own tabs that keep a layout; the search tabs' come from their
// rows.
const TabLayout OwnLayouts[] = {
    {"download_queue", {"DQTB", 2, {{"DQTB2FilterWidth", "downtoolfilteredit"}}, nullptr, 0}},
    {"newsgroups", {"NGTB", 2, {{"NGTB2FilterWidth", "NG_filteredit"}}, nullptr, 0}},
    {"xpat",
     {"XPATTB",
      3,
      {{"XPATTB1SearchWidth", "XPAT_searchcombo"}, {"XPATTB3FilterWidth", "XPAT_filteredit"}},
      nullptr,
      0}},
    {"explorer",
     {"ExpTB",
      3,
      {{"ExpTB3FilterWidth", "exp_filteredit"}, {"ExpTB1ComboWidth", "exp_combo"}},
      "VEL",
      9}},
};

// The section must match exactly, case included, unlike the widget names.
const TabLayoutKeys *layoutOf(const QString &section) {
  for (const TabLayout &l : OwnLayouts) {
    if (section == QLatin1String(l.section)) {
      return &l.keys;
    }
  }
  for (const SearchTabKeys &row : SearchTabKeyRows) {
    if (section == QLatin1String(row.name)) {
      return &row.layout;
    }
  }
  return nullptr;
}

// Names compare without regard to case: the club's toolbars are named
// "nzbclubTB<n>" in its own window, "NZBClubTB<n>" in the file.
template <typename T> T *named(QWidget *window, const QString &name) {
  for (T *child : window->findChildren<T *>()) {
    if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) {
      return child;
    }
  }
  return nullptr;
}

QString key(const char *text) {
  return QString::fromLatin1(text);
}

QString toolbarName(const TabLayoutKeys &l, int n) {
  return key(l.toolbarPrefix) + QString::number(n);
}

// A box's width is its fixed width, or the least width its toolbar gives
// it (the search tabs' boxes grow with their toolbar).
int boxWidth(const QWidget *box) {
  return box->minimumWidth() > 0 ? box->minimumWidth() : box->width();
}

void setBoxWidth(QWidget *box, int width) {
  if (width <= 0) {
    return;
  }
  // Equal limits mean a fixed width, which stays fixed; another box gets only a new least width,
  // so it can still grow.
  if (box->minimumWidth() == box->maximumWidth()) {
    box->setFixedWidth(width);
  } else {
    box->setMinimumWidth(width);
  }
}

} // namespace

void SaveUndockedLayout(IniFile &ini, const QString &section, QWidget *window) {
  const TabLayoutKeys *l = layoutOf(section);
  if (!l || !window) {
    return;
  }
  for (const BoxWidth &w : l->widths) {
    if (w.key) {
      if (QWidget *box = named<QWidget>(window, key(w.widget))) {
        ini.writeInteger(section, key(w.key), boxWidth(box));
      }
    }
  }
  if (auto *list = l->list ? named<QTreeView>(window, key(l->list)) : nullptr) {
    const QHeaderView *header = list->header();
    for (int i = 0; i < qMin(l->columns, header->count()); ++i) {
      // The number in the key is the column's logical index, and Position holds where it is shown:
      // with column 2 dragged to the front, Column2Position is 0.
      ini.writeInteger(section, QStringLiteral("Column%1Width").arg(i), header->sectionSize(i));
      ini.writeInteger(section, QStringLiteral("Column%1Position").arg(i), header->visualIndex(i));
      ini.writeBool(section, QStringLiteral("Column%1Visible").arg(i), !header->isSectionHidden(i));
    }
  }
  for (int n = 1; n <= l->toolbars; ++n) {
    const QToolBar *bar = named<QToolBar>(window, toolbarName(*l, n));
    // Row and position are pixels: XPATTB2 at x 120, y 30 gives XPATTB2DockRow=30 and
    // XPATTB2DockPos=120. A missing bar writes 0 for both.
    ini.writeInteger(section, toolbarName(*l, n) + QStringLiteral("DockRow"), bar ? bar->y() : 0);
    ini.writeInteger(section, toolbarName(*l, n) + QStringLiteral("DockPos"), bar ? bar->x() : 0);
  }
  if (QWidget *folders = named<QWidget>(window, QStringLiteral("exp_leftpanel"))) {
    ini.writeInteger(section, QStringLiteral("ExpFoldersWidth"), folders->width());
    ini.writeBool(section, QStringLiteral("ExpFoldersVisible"), !folders->isHidden());
  }
}

// Runs once the tab's widgets are in the window but before it is shown. A key missing from the
// file falls back to the widget's present value.
void RestoreUndockedLayout(const IniFile &ini, const QString &section, QWidget *window) {
  const TabLayoutKeys *l = layoutOf(section);
  if (!l || !window) {
    return;
  }
  for (const BoxWidth &w : l->widths) {
    QWidget *box = w.key ? named<QWidget>(window, key(w.widget)) : nullptr;
    // Without a saved key the box is left alone; otherwise its present width would become its
    // least width.
    if (box && ini.valueExists(section, key(w.key))) {
      setBoxWidth(box, ini.readInteger(section, key(w.key), boxWidth(box)));
    }
  }
  if (auto *list = l->list ? named<QTreeView>(window, key(l->list)) : nullptr) {
    QHeaderView *header = list->header();
    const int columns = qMin(l->columns, header->count());
    // All positions are read before one is applied, since moving a column changes the visual
    // indexes that serve as fallbacks for the others.
    QList<int> positions;
    for (int i = 0; i < columns; ++i) {
      header->resizeSection(i, ini.readInteger(section, QStringLiteral("Column%1Width").arg(i),
                                               header->sectionSize(i)));
      positions << ini.readInteger(section, QStringLiteral("Column%1Position").arg(i),
                                   header->visualIndex(i));
    }
    ApplyColumnPositions(header, positions);
    for (int i = 0; i < columns; ++i) {
      header->setSectionHidden(i, !ini.readBool(section, QStringLiteral("Column%1Visible").arg(i),
                                                !header->isSectionHidden(i)));
    }
  }
  QList<QToolBar *> bars;
  QList<int> rows, positions;
  for (int n = 1; n <= l->toolbars; ++n) {
    QToolBar *bar = named<QToolBar>(window, toolbarName(*l, n));
    // A missing bar goes in as null, so the three lists keep the same index for the same toolbar.
    bars << bar;
    rows << ini.readInteger(section, toolbarName(*l, n) + QStringLiteral("DockRow"),
                            bar ? bar->y() : 0);
    positions << ini.readInteger(section, toolbarName(*l, n) + QStringLiteral("DockPos"),
                                 bar ? bar->x() : 0);
  }
  PlaceDockedToolbars(bars, rows, positions);
  QWidget *folders = named<QWidget>(window, QStringLiteral("exp_leftpanel"));
  if (!folders) {
    return;
  }
  // isHidden() tells only whether the panel itself was hidden; isVisible() would be false here for
  // every widget, as the window is not shown yet.
  const bool visible =
      ini.readBool(section, QStringLiteral("ExpFoldersVisible"), !folders->isHidden());
  if (auto *button = named<QAction>(window, QStringLiteral("exp_foldersbutton"))) {
    button->setChecked(visible); // shows or hides the panel
  }
  // setChecked() signals nothing when the state does not change, so the panel is also set
  // directly.
  folders->setVisible(visible);
  auto *splitter = qobject_cast<QSplitter *>(folders->parentWidget());
  if (splitter && visible && ini.valueExists(section, QStringLiteral("ExpFoldersWidth"))) {
    QList<int> sizes = splitter->sizes();
    const int at = splitter->indexOf(folders);
    // The other pane is 1 - at, which holds only for two panes. With sizes 200 and 600 and a saved
    // width of 300 they become 300 and 500; a saved 780 leaves the other its least 50, and the
    // splitter fits the sum to its own size.
    if (at >= 0 && sizes.size() == 2) {
      const int total = qMax(sizes[0] + sizes[1], 1);
      const int width = ini.readInteger(section, QStringLiteral("ExpFoldersWidth"), sizes[at]);
      sizes[at] = width;
      sizes[1 - at] = qMax(50, total - width);
      splitter->setSizes(sizes);
    }
  }
}
