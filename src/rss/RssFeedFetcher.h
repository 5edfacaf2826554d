#pragma once

#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/NzbImportJob.h"
#include "rss/RssHttp.h"
#include "rss/RssText.h"
#include "rss/TRSSRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class RssFeed;

using RssImportSink = std::function<void(const TNZBImportJob &)>;
class Clock;
struct TOptions;

// The fetching side of a feed tab: its work queue of refreshes and NZB
// fetches, one request at a time. A timer refresh lists the feed's new items
// on top, lets the filter lines judge each and queues the NZB of every
// accepted one; a manual refresh lists what the feed holds now; a fetched NZB
// is stored, unpacked and handed to the import. A failed NZB fetch is tried
// again a minute later, five times at most. Every failure reaches the log
// (URLs without their query) and problem(). Time comes from the injected
// clock; the tab's timers call PumpTick every second and AutoRefreshTick
// every minute. Main thread only.
class RssFeedFetcher : public QObject {
  Q_OBJECT
public:
  enum RequestKinds { ManualRequest = 0, TimerRequest = 2, FetchRequest = 3 };
  static constexpr int MaxFetchTries = 5;

  // userAgent: the program and version the web servers are told.
  RssFeedFetcher(RssFeed &feed, const Clock &clock, const QByteArray &userAgent,
                 QObject *parent = nullptr);

  // Where accepted NZBs go: the import of the running program, handed in by
  // whoever makes the tab.
  RssImportSink importSink;
  // The naming step of a collection name; by default the categories.
  NzbNamingStep naming;
  // Where fetched NZBs are stored; empty: the settings' NZB folder as it is
  // at the fetch (the program settles it only after the tabs are made).
  QString nzbDir;
  // The index site whose feeds describe their items as HTML lists ("ID:",
  // "Name:", ... items): request URLs holding it read descriptions as lists.
  QString listDescriptionHost = QStringLiteral("nzbindex.com");

  // The web proxy of the settings (applied once, when the tab is made).
  void ApplyProxy(const TOptions &options);
  RssHttp &http() { return m_http; }

  void PumpTick();
  void AutoRefreshTick();
  // The Timer button: down queues every URL at once and then every
  // IntervalMinutes; up stops it.
  void setTimerDown(bool down);
  void setIntervalMinutes(int minutes) { m_intervalMinutes = qMax(1, minutes); }
  int intervalMinutes() const { return m_intervalMinutes; }
  // Empties the list (and the feed's items) and lists what the feed holds
  // now. False with a reason when the items could not be deleted.
  bool ManualRefresh(QString *error = nullptr);
  // Ends the request in flight; its answer, should it still come whole, is
  // dropped (the request counts as failed for a fetch).
  void Abort();
  // The tab closes: the work queue goes, and whatever the request in flight
  // still brings is neither listed nor stored.
  void Stop();
  // An NZB fetch queued by hand or by a filter hit.
  void queueFetch(const TRSSRecord &item);
  // The cookie a row's NZB link may carry: the row's cookie when the link
  // points at the host of the feed URL line that gave it, else none.
  QString cookieFor(const QString &link, const QString &cookie) const;

  const QList<TRSSRecord> &workQueue() const { return m_queue; }
  bool busy() const { return m_busy; }
  // "Refresh" in the loaded language while idle, the spinner while fetching.
  QString refreshCaption() const;
  bool refreshEnabled() const { return m_refreshEnabled; }
  bool abortEnabled() const { return m_abortEnabled; }

  // The interval list's entries are "<minutes> min".
  static int minutesOf(const QString &comboText);
  // The release name a title carries ("words.joined-GROUP"), empty when none.
  static QString releaseNameOf(const QString &title);

signals:
  void rowsChanged();
  void controlsChanged(); // caption and enabled states of Refresh and Abort
  void problem(const QString &text);

private:
  void start(quint8 requestKind, const TRSSRecord &item);
  TRSSRecord refreshOf(quint8 kind, const QString &urlLine) const;
  void onFinished(const RssHttp::Result &result);
  void onSuccess(const RssHttp::Result &result);
  void onFailure(const RssHttp::Result &result);
  // The items of a feed's answer; a damaged feed is reported.
  struct RssParseResult parseFeed(const RssHttp::Result &result, const TRSSRecord &item);
  void listTimerRefresh(const RssHttp::Result &result, const TRSSRecord &item);
  void listManualRefresh(const RssHttp::Result &result, const TRSSRecord &item);
  void storeNzb(const RssHttp::Result &result);
  void acceptItem(const QString &title, const QString &link, const QString &cookie,
                  const struct RssFilterResult &verdict);
  void log(const QString &text, quint8 level, bool detail = false);
  // A line of the log (in English) that the tab shows (in its language).
  void report(const RssText &text);
  void setControls(const QString &caption, bool refresh, bool abort);
  bool listDescriptions(const QString &url) const;
  TNzbNaming name(const QString &collection) const;

  RssFeed &m_feed;
  const Clock &m_clock;
  RssHttp m_http;
  QList<TRSSRecord> m_queue;
  bool m_busy = false;
  quint8 m_requestKind = ManualRequest;
  bool m_abortPending = false;
  int m_tickCount = 0;
  int m_intervalMinutes = 20;
  bool m_timerDown = false;
  QString m_caption; // empty: idle
  bool m_refreshEnabled = true;
  bool m_abortEnabled = false;
};
