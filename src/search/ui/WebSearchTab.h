#pragma once

#include "search/SearchHttp.h"
#include "search/SearchNfoRoad.h"
#include "search/SearchSpinner.h"
#include "search/ui/SearchBoxTarget.h"
#include "search/ui/SearchTabControls.h"
#include "search/ui/SearchTabHost.h"

#include <QAbstractItemView>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class IniFile;
class QBoxLayout;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class SearchBoxKeys;
class SearchResultModel;
class SearchResultProxy;

// What every web search tab is made of and how its requests live: the
// service's client behind the settings' proxy, one request at a time with
// the busy spinner on the Search button, the failure texts and log lines,
// the search box with its history, the result tree with its filter and
// sorting, the popup's add entries, NFO viewing and the tab settings file.
// A tab adds its toolbars, its requests and how it reads its pages.
class WebSearchTab : public QWidget {
  Q_OBJECT
public:
  // The names a tab gives the shared controls.
  struct Names {
    QString Window;
    QString SettingsFile;
    QString LogPrefix; // "[Service] "
    QString SearchBox;
    QString SearchButton;
    QString AbortButton;
    QString PrevButton;
    QString NextButton;
    QString StatusLabel;
    QString FilterToggle;
    QString FilterEdit;
    QString Tree;
    QString Popup;
    QStringList AddEntries; // add, paused, first, first paused, play
  };

  ~WebSearchTab() override;

  void LoadSettings(bool Full);
  void SaveSettings(bool Full);
  virtual void LoadSettingsFromFile(const QString &FileName, bool Full) = 0;
  virtual void SaveSettingsToFile(const QString &FileName, bool Full) = 0;
  // The proxy of the settings, for this tab's client.
  void ApplyProxySettings();
  virtual void ApplyLanguage();
  void onfiltertimerTimer();

  // The search box and Search button for the global search.
  SearchTarget *searchTarget() { return &m_target; }
  QComboBox *searchBox() const { return m_searchCombo; }
  // The boxes the drop-down limit applies to.
  virtual QList<QComboBox *> dropDownBoxes() const { return {m_searchCombo}; }
  QTreeView *tree() const { return m_tree; }
  QLabel *statusLabel() const { return m_statusLabel; }
  QMenu *popup() const { return m_popup; }
  // Entries of the popup, also those it does not show.
  QAction *popupAction(const QString &objectName) const;
  SearchHttp &http() { return *m_http; }
  bool busy() const { return m_busy; }
  // What the tab's last request shows of its failure; empty when it
  // succeeded or the user aborted it.
  QString lastFailure() const { return m_lastFailure; }
  // The records of the selected rows, in selection order, and the selection
  // of these records' rows.
  QList<int> selectedRecords() const;
  void selectRecords(const QList<int> &records);

signals:
  // The last request of the tab ended (tests wait on it).
  void requestFinished();

protected:
  WebSearchTab(const SearchTabHost &host, Names names, QWidget *parent);
  // The end of a tab's constructor: the language, the proxy, the target.
  void finishConstruction();

  // The dock above the tree with the toolbars <prefix>1 .. <prefix>n, each
  // starting in the row rowOfBar gives it; the user moves them within the
  // dock, and the settings place them again (RestoreToolbarDock).
  QList<QToolBar *> addToolbarDock(QBoxLayout *layout, const QString &prefix,
                                   const QList<int> &rowOfBar);
  // Orders the dock's toolbars by the rows and positions saved in Section
  // (<prefix><n>DockRow, <prefix><n>DockPos); saveToolbarDock writes them
  // (those it was placed at while the dock was never shown).
  void RestoreToolbarDock(const IniFile &ini, const QString &Section, int Count);
  void saveToolbarDock(IniFile &ini, const QString &Section, int Count) const;

  // Parts of the toolbars, in the order a tab puts them.
  void addSearchBox(QToolBar *bar, const QString &hint);
  void addSearchButton(QToolBar *bar);
  void addAbortButton(QToolBar *bar);
  // between: a control that stands between Previous and Next.
  void addPageButtons(QToolBar *bar, QWidget *between = nullptr);
  void addStatusLabel(QToolBar *bar);
  void addFilter(QToolBar *bar);
  // The result tree under the toolbars; nfoColumn moves to the front. A
  // right click opens the popup; with several rows selectable their count
  // shows for three seconds.
  void addTree(QBoxLayout *layout, const QStringList &headers, const QList<int> &widths,
               const QList<int> &unsorted, QAbstractItemView::SelectionMode selection,
               int nfoColumn);
  // The popup with its five add entries (playApart: "Play NZB" after a
  // separator); the others follow.
  void buildAddEntries(bool playApart = false);
  // Popup entries the menu does not show act by their keys on the tree.
  void addKeyedEntry(QAction *action, bool shown);

  // The row data of a record for the tree.
  virtual QVariant recordData(int record, int column, int role) const = 0;
  // The answer to the request in flight.
  virtual void requestDone(const SearchHttp::Result &result) = 0;
  // An add entry (tag 0..4) was chosen.
  virtual void addToQueue(int tag) = 0;
  // The popup's entries enabled for the selection, before it opens.
  virtual void offerPopupEntries() = 0;
  // A double click on a row runs "Add to queue" where it may.
  void addOnDoubleClick();

  // Request life: busy with the spinner, back to idle, a failure shown and
  // logged, a page that could not be read logged.
  void beginRequest();
  void endRequest();
  void reportFailure(const SearchHttp::Result &result);
  void logUnreadable(int bytes);
  virtual void abortRequest();
  // The search history before a search.
  void rememberSearch();
  // An NFO page saved and shown in a viewer.
  void showNfo(const QByteArray &page, const QString &fallbackBase,
               const SearchNfoMarkers &markers);
  void showStatusFor3Seconds(const QString &text);
  void offerEntries(bool anySelected);

  void loadHistory(const IniFile &ini, const QString &section, const QString &key);
  void saveHistory(IniFile &ini, const QString &section, const QString &key) const;
  void writeSettings(IniFile &ini, const QString &fileName);

  void closeEvent(QCloseEvent *event) override;

  SearchTabHost m_host;
  Names m_names;
  SearchHttp *m_http;
  SearchSpinner m_spinner;
  SearchBoxKeys *m_keys;
  SearchBoxTarget m_target;
  QComboBox *m_searchCombo = nullptr;
  QToolButton *m_searchButton = nullptr;
  QToolButton *m_abortButton = nullptr;
  QToolButton *m_prevButton = nullptr;
  QToolButton *m_nextButton = nullptr;
  QLabel *m_statusLabel = nullptr;
  QToolButton *m_filterToggle = nullptr;
  QLineEdit *m_filterEdit = nullptr;
  QTreeView *m_tree = nullptr;
  QMainWindow *m_dock = nullptr;
  QList<QToolBar *> m_dockBars;
  QList<int> m_dockRows; // the row each bar was put in when the dock was made
  // The rows and positions the settings placed the bars at, written again by
  // a tab closed before its dock was ever laid out (its bars stand at 0,0).
  QList<int> m_placedRows;
  QList<int> m_placedPositions;
  SearchResultModel *m_model = nullptr;
  SearchResultProxy *m_proxy = nullptr;
  QMenu *m_popup = nullptr;
  QList<QAction *> m_addActions;
  QTimer m_filterTimer;
  std::unique_ptr<SearchTabControls::TimedStatus> m_timedStatus;
  QStringList m_filterWords;
  bool m_busy = false;
  QString m_lastFailure;
};
