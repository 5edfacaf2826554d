/*
 * Works out layout numbers for the main window from saved settings and language sizes, and turns
 * button and history lists into text and back. The functions keep no state and touch no widgets:
 * they return values for the caller to apply, except CopyLanguageSizes, which writes into the
 * options it is given. The move lists run from the lowest target up and are meant to be applied in
 * that order. Lists of unequal length and numbers out of range are tolerated, since they can come
 * from saved text.
 */
#include "foundation/WindowSettings.h"

#include "foundation/LanguageManager.h"
#include "foundation/Options.h"
#include "foundation/Tokens.h"

#include <algorithm>
#include <numeric>

// Positions {2, 0, 1} with three columns give the moves (1, 0), (2, 1), (0, 2). Entries beyond
// ColumnCount are ignored, and a position no entry names gives no move.
std::vector<std::pair<int, int>> ColumnPositionMoves(const QList<int> &Positions, int ColumnCount) {
  std::vector<std::pair<int, int>> moves;
  const int entries = std::min<int>(int(Positions.size()), ColumnCount);
  for (int v = 0; v < ColumnCount; ++v) {
    for (int i = 0; i < entries; ++i) {
      if (Positions.at(i) == v) {
        moves.emplace_back(i, v);
        break;
      }
    }
  }
  return moves;
}

// Sorts indexes, not the lists themselves: rows {1, 0, 0} with positions {0, 5, 2} give {2, 1, 0}.
// If one list is longer, its surplus entries are left out.
std::vector<int> ToolbarDockOrder(const QList<int> &Rows, const QList<int> &Positions) {
  const int n = int(std::min(Rows.size(), Positions.size()));
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::pair(Rows.at(a), Positions.at(a)) < std::pair(Rows.at(b), Positions.at(b));
  });
  return order;
}

std::vector<std::pair<int, int>> TabOrderMoves(const QList<int> &Values, int Count) {
  std::vector<std::pair<int, int>> moves;
  for (int k = 0; k < Count; ++k) {
    for (int tab = 0; tab < Values.size(); ++tab) {
      if (Values.at(tab) == k) {
        // No break here, unlike in ColumnPositionMoves: tabs sharing a value each get a move.
        // Values {1, 0, 1} with Count 3 give (1, 0), (0, 1), (2, 1).
        moves.emplace_back(tab, k);
      }
    }
  }
  return moves;
}

TToolbarModeSizes MainToolbarModeSizes(int Mode, int ButtonWidth, int ButtonHeight) {
  TToolbarModeSizes s;
  s.Mode = Mode < 0 || Mode > 2 ? 0 : Mode;
  switch (s.Mode) {
  case 1:
    s.ToolbarHeight = 38;
    s.ButtonWidth = 36;
    s.ButtonHeight = 36;
    s.Captions = false;
    break;
  case 2:
    // A language file's small button height must not give a toolbar of no
    // height or less: the caption row keeps at least 16 pixels.
    s.ButtonWidth = ButtonWidth;
    // A height of 58 gives buttons of 22 and a toolbar of 24; a height of 40 would leave 4, so the
    // buttons get 16 and the toolbar 18.
    s.ButtonHeight = std::max(ButtonHeight - 36, 16);
    s.ToolbarHeight = s.ButtonHeight + 2;
    s.Images = false;
    break;
  default:
    s.ToolbarHeight = ButtonHeight + 2;
    s.ButtonWidth = ButtonWidth;
    s.ButtonHeight = ButtonHeight;
    break;
  }
  return s;
}

std::array<int, 8> StatusbarPanelWidths(const TOptions &o) {
  const bool visible[8] = {o.Panel0Visible, o.Panel1Visible, o.Panel2Visible, o.Panel3Visible,
                           o.Panel4Visible, o.Panel5Visible, o.Panel6Visible, o.Panel7Visible};
  const int widths[8] = {o.Panel0width, o.Panel1width, o.Panel2width, o.Panel3width,
                         o.Panel4width, o.Panel5width, o.Panel6width, o.Panel7width};
  std::array<int, 8> out{};
  for (int i = 0; i < 8; ++i) {
    // A negative saved width counts as 0, the same as a hidden panel.
    out[i] = visible[i] ? std::max(widths[i], 0) : 0;
  }
  return out;
}

// The graph starts one pixel below the panel's top, except in a panel exactly 18 high, which it
// fills from the top. A panel of 20 gets a graph of 18, with one pixel free above and below; from
// 21 up the graph stays at 20.
QRect SpeedGraphRect(const QRect &Panel, int GraphWidth) {
  const int h = Panel.height();
  int height = 20;
  int top = Panel.top() + 1;
  if (h < 18) {
    height = 16;
  } else if (h == 18) {
    height = 18;
    top = Panel.top();
  } else if (h <= 20) {
    height = 18;
  }
  return QRect(Panel.left() + 2, top, GraphWidth, height);
}

QList<bool> ParseMainToolbarButtons(const QString &Text, int Count) {
  QList<bool> visible;
  for (int i = 0; i < Count; ++i) {
    // Only "0" hides, any other character shows: "01" with Count 3 gives hidden, shown, shown.
    visible << !(i < Text.size() && Text.at(i) == QLatin1Char('0'));
  }
  return visible;
}

QString FormatMainToolbarButtons(const QList<bool> &Visible) {
  QString text;
  for (bool v : Visible) {
    text += v ? QLatin1Char('1') : QLatin1Char('0');
  }
  return text;
}

QString JoinComboHistory(const QStringList &Items) {
  QStringList kept;
  // Taken by value, so the cleaning below leaves the caller's list as it was.
  for (QString item : Items) {
    item.remove(QLatin1Char('\r'));
    item.remove(QLatin1Char('\n'));
    item.remove(QLatin1Char('\t'));
    item = item.trimmed();
    if (!item.isEmpty()) {
      kept << item;
    }
  }
  return kept.join(QLatin1Char('|'));
}

QStringList SplitComboHistory(const QString &Text) {
  QStringList items;
  SplitToStrings(Text, QLatin1Char('|'), items);
  return items;
}

void CopyLanguageSizes(const TLanguageManager &language, TOptions &o) {
  o.MainToolbarButtonWidth = language.ToolbarButtonHeight;
  o.MainToolbarButtonHeight = language.ToolbarButtonWidth;
  // The addresses stand in panel order, so entry i of the language's widths lands in panel i.
  int *const widths[8] = {&o.Panel0width, &o.Panel1width, &o.Panel2width, &o.Panel3width,
                          &o.Panel4width, &o.Panel5width, &o.Panel6width, &o.Panel7width};
  for (int i = 0; i < 8; ++i) {
    *widths[i] = language.StatusPanelWidths[size_t(i)];
  }
}
