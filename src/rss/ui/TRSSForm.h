#pragma once

#include "foundation/Clock.h"
#include "rss/RssFeed.h"
#include "rss/RssFeedFetcher.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class RssItemModel;
class SelectNameHost;
class TSynSampleSyn;

// The tab of one feed: its items in a list (newest on top, coloured by
// state), the filter lines with their help, the name filter, the buttons of
// its refreshes and the queueing of rows by hand. Its state lives in the
// feed database (written hourly and when the tab closes with SaveOnClose);
// the fetching is RssFeedFetcher's. Main thread only.
class TRSSForm : public QWidget {
  Q_OBJECT
public:
  // clock: the source of "now" (the system's when null).
  TRSSForm(const QString &databasePath, qint64 feedId, const Clock *clock = nullptr,
           QWidget *parent = nullptr);
  ~TRSSForm() override;

  qint64 FeedId() const { return m_feed.FeedId; }
  QString FeedName() const { return m_feed.FeedName; }
  bool SaveOnClose = true;

  // Reads the feed's state into the window (throws SqliteError).
  void LoadFeedState();
  // Writes it; a failure shows the error box. True when written.
  bool SaveFeedState();
  // The feed's name and URL lines anew (after the setup dialog's save).
  void setFeed(const QString &name, const QStringList &urls);
  // Stops the timers and saves when SaveOnClose.
  void closeTab();
  // Presses the Timer button (a feed whose AutoTimer is on).
  void pressTimer();
  // The "Enter name" dialog a single row queued by hand asks through while
  // PromptForName is on; without one the row is named as the categories say.
  void setNameDialog(SelectNameHost *dialog) { m_nameDialog = dialog; }
  // Where the NZBs of accepted and hand-queued items are imported.
  void setImportSink(const RssImportSink &sink) { m_fetcher->importSink = sink; }

  RssFeed &feed() { return m_feed; }
  RssFeedFetcher &fetcher() { return *m_fetcher; }
  QTreeView *list() const { return m_list; }

  // Handlers of the window's controls, also for tests.
  void Addtoqueue1Click(int tag);
  void Clear1Click();
  void NameFilterTick();
  // The two toolbars at the feed's stored rows (Top) and positions (Left).
  void PlaceToolbars();
  void rsshelp_buttonClick();
  void RecycleTick();

signals:
  void captionChanged(const QString &caption);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildWindow();
  void buildPopup();
  void applyLanguage();
  void showControls();
  void rowsChanged();
  void takeSettings();
  void applySettings();
  void rssfilters_buttonClick();
  void showError(const QString &text);

  const Clock &m_clock;
  RssFeed m_feed;
  std::unique_ptr<RssFeedFetcher> m_fetcher;
  RssItemModel *m_model = nullptr;
  TSynSampleSyn *m_highlighter = nullptr;
  SelectNameHost *m_nameDialog = nullptr;
  QStringList m_nameFilterWords;
  bool m_loading = false;

  QMainWindow *m_dock = nullptr;
  bool m_placingToolbars = false;
  QToolBar *m_tb1 = nullptr;
  QToolBar *m_tb2 = nullptr;
  QToolButton *m_filtersButton = nullptr;
  QComboBox *m_interval = nullptr;
  QToolButton *m_timerButton = nullptr;
  QToolButton *m_refreshButton = nullptr;
  QToolButton *m_abortButton = nullptr;
  QToolButton *m_filterToggle = nullptr;
  QLineEdit *m_filterEdit = nullptr;
  QSplitter *m_splitter = nullptr;
  QWidget *m_filtersPanel = nullptr;
  QToolButton *m_firstButton = nullptr;
  QToolButton *m_pausedButton = nullptr;
  QToolButton *m_rlsnameButton = nullptr;
  QToolButton *m_helpButton = nullptr;
  QPlainTextEdit *m_filtersMemo = nullptr;
  QTreeView *m_list = nullptr;
  QLabel *m_problem = nullptr;
  QMenu *m_popup = nullptr;
  QList<QAction *> m_addActions;
  QAction *m_copyAction = nullptr;
  QAction *m_clearAction = nullptr;

  QTimer m_pumpTimer;
  QTimer m_refreshTimer;
  QTimer m_recycleTimer;
  QTimer m_nameFilterTimer;
};
