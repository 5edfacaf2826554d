#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class SearchResultProxy;
class QTimer;
class QTreeView;
class QToolBar;
class QToolButton;
class QObject;
class QWidget;
class QVariant;
class QIcon;
class QAction;

// Pieces every search tab's window uses alike.
namespace SearchTabControls {

// The section of each tab's settings file that holds its boxes' values.
inline const QString MiscSection = QStringLiteral("UIMisc");

QToolButton *button(QToolBar *bar, const QString &name, const QString &text,
                    const QString &hint = {}, bool checkable = false);
QLabel *label(QToolBar *bar, const QString &name, const QString &text);
QComboBox *combo(QToolBar *bar, const QString &name, const QStringList &items, bool editable,
                 int width);
QStringList items(const QComboBox *box);
// The search history before a search (the text stays in the box).
void rememberSearch(QComboBox *box, int limit);

// The records of a result tree's selected rows, in selection order, and
// the selection of the rows of these records.
QList<int> selectedRecords(const QTreeView *tree);
void selectRecords(QTreeView *tree, const QList<int> &records);

// The text or background colour (role) of a result row of one of the four
// classes: single post or collection (2 files or more), complete or not.
QVariant rowColour(bool incomplete, bool collection, int role);
// The "Play NZB" entry of a popup: enabled as "Add to queue" is, but not
// while a collection plays, and then its hint says why.
void offerPlay(QAction *play, bool addEnabled, bool playing);

// The lock and NFO pictures of the result rows.
QIcon passwordIcon();
QIcon nfoIcon();

// The tab settings file a tab reads: its own in the misc folder, or
// config.zdk before the tab first wrote its own; and the one it writes
// (the folder made when missing).
QString settingsFileToRead(const QString &miscFolder, const QString &fileName);
QString settingsFileToWrite(const QString &miscFolder, const QString &fileName);

// The words of a filter box (split at blanks), applied to the result list:
// include unless the toggle is down (exclude).
QStringList applyFilter(const QLineEdit *edit, const QToolButton *excludeToggle,
                        SearchResultProxy *proxy, bool caseInsensitive);

// A list file of the tab (group lists, favourites): one item a line, blank
// lines skipped; a missing or oversized file gives nothing. Written whole
// or not at all.
QStringList readListFile(const QString &path);
bool writeListFile(const QString &path, const QStringList &lines);

// Column<i>Width, Column<i>Position and Column<i>Visible of a tree's columns.
void loadColumns(const IniFile &ini, const QString &section, QHeaderView *header,
                 const QList<int> &widths, const QList<int> &positions);
void saveColumns(IniFile &ini, const QString &section, const QHeaderView *header);

// The width of a box of a tab's toolbar, kept as `key` in `section`: read
// back within 25 to 2000 pixels, `fallback` when the key is missing.
void loadBoxWidth(const IniFile &ini, const QString &section, const QString &key, int fallback,
                  QWidget *box);
void saveBoxWidth(IniFile &ini, const QString &section, const QString &key, const QWidget *box);

// The status label's text for three seconds; the text before it comes back.
class TimedStatus {
public:
  explicit TimedStatus(QLabel *label) : m_label(label) {}
  void show(const QString &text, QObject *owner);
  void restore();
  // A request wrote the label: nothing to put back.
  void forget() { m_saved = false; }

private:
  QLabel *m_label;
  QTimer *m_timer = nullptr;
  QString m_text;
  bool m_saved = false;
};

} // namespace SearchTabControls
