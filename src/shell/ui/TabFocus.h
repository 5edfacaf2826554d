#pragma once

class QWidget;

// Where the focus goes on the main window's tabs.

// The search or filter box of a tab sheet (the queue's filter, the XPAT and
// web search combos, the newsgroup filter), or null when the tab has none.
QWidget *TabSearchBox(QWidget *sheet);
// The same, for the automatic focus on a tab change: only the search boxes
// of the XPAT and web search tabs take it.
QWidget *TabAutofocusSearchBox(QWidget *sheet);

// "Select all" for the focused widget: the text of an edit or combo box,
// every row of a list that allows more than one. False when the focused
// widget has nothing to select.
bool SelectAllInFocusedWidget();
