#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

class TLanguageManager;
struct TOptions;

// The rules behind the main window's layout routines, kept apart from the
// widgets so that they can be checked on their own.

// Column order of a tree header: entry i of Positions is the saved position of
// column i. For each position v from 0 up, the first column whose entry is v
// moves to v. Returns the moves (column, position) in that order; duplicate
// values place only their first column, values out of range none.
std::vector<std::pair<int, int>> ColumnPositionMoves(const QList<int> &Positions, int ColumnCount);

// Docked toolbars in the order they are placed: ascending row, then position;
// equal pairs keep their order. Returns indexes into the lists.
std::vector<int> ToolbarDockOrder(const QList<int> &Rows, const QList<int> &Positions);

// Tab order: for each page index k from 0 to Count - 1, every tab (in list
// order) whose saved value is k moves to k. Returns the moves (tab, k).
std::vector<std::pair<int, int>> TabOrderMoves(const QList<int> &Values, int Count);

// Sizes of the main toolbar in a mode: 0 icons and captions, 1 icons only,
// 2 captions only; any other mode counts as 0.
struct TToolbarModeSizes {
  int Mode = 0;
  int ToolbarHeight = 0;
  int ButtonWidth = 0;
  int ButtonHeight = 0;
  bool Images = true;
  bool Captions = true;
};
TToolbarModeSizes MainToolbarModeSizes(int Mode, int ButtonWidth, int ButtonHeight);

// The eight status-bar panel widths: the width field when the panel is shown,
// otherwise 0.
std::array<int, 8> StatusbarPanelWidths(const TOptions &options);
// Where the speed graph lies inside panel 2 (given in the status bar's
// coordinates).
QRect SpeedGraphRect(const QRect &Panel, int GraphWidth);

// "MainToolbarButtons": character i (from 0) hides control i when it is "0";
// a shorter text shows the rest.
QList<bool> ParseMainToolbarButtons(const QString &Text, int Count);
QString FormatMainToolbarButtons(const QList<bool> &Visible);

// A combo box history in config.zdk: entries joined with "|". The join drops
// CR, LF and TAB, trims blanks and skips empty entries; the split skips empty
// entries.
QString JoinComboHistory(const QStringList &Items);
QStringList SplitComboHistory(const QString &Text);

// The language's toolbar button size and status-bar widths into the settings.
// The toolbar size goes crosswise: the language's height into
// MainToolbarButtonWidth, its width into MainToolbarButtonHeight.
void CopyLanguageSizes(const TLanguageManager &language, TOptions &options);
