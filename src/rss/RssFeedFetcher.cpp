/*
 * Works through a queue of feed refreshes and NZB fetches with one HTTP request at a time.
 * PumpTick looks at the head and start sends it; the item stays at the head while m_busy is set,
 * and onFinished passes the answer to onSuccess or onFailure, which remove it or leave it for
 * another try. Feed answers become rows in m_feed, and titles accepted by the filters come back
 * into the same queue as fetches. Code that adds to the queue during a request must therefore
 * leave the head in place. Button captions and states go through setControls, which signals the
 * tab.
 */
#include "rss/RssFeedFetcher.h"

#include "foundation/Clock.h"
#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/NamingSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "foundation/ReleaseToken.h"
#include "rss/RssFeed.h"
#include "rss/RssFeedParser.h"
#include "rss/RssFilter.h"
#include "rss/RssNzbStore.h"
#include "rss/RssUrlLine.h"
#include "stats/SqliteDatabase.h"
#include "stats/TSessionStats.h"

namespace {

// Must stay the first entry of the animation steps in the constructor, because start sets this
// caption and the animation looks up the current one there.
const QString Spinner = QStringLiteral("--");

// Reads Options at each call, so changed category settings apply to the next name without
// rebuilding the fetcher.
TNzbNaming categoryNaming(const QString &name) {
  TSelectNameRecord record;
  AutoSelectName(name, record, namingSettingsFrom(Options));
  return TNzbNaming{record.Name, record.DownloadDir, record.UnrarDir, record.Unrar()};
}

// First and paused together give "fp", one alone "f" or "p", neither an empty text.
QString queueOptions(bool first, bool paused) {
  return QString::fromLatin1(first && paused ? "fp" : paused ? "p" : first ? "f" : "");
}

} // namespace

RssFeedFetcher::RssFeedFetcher(RssFeed &feed, const Clock &clock, const QByteArray &userAgent,
                               QObject *parent)
    : QObject(parent), naming(categoryNaming), m_feed(feed), m_clock(clock) {
  m_http.UserAgent = userAgent;
  connect(&m_http, &RssHttp::finished, this, &RssFeedFetcher::onFinished);
  connect(&m_http, &RssHttp::dataReceived, this, [this] {
    static const QStringList steps = {Spinner, QStringLiteral("\\"), QStringLiteral("|"),
                                      QStringLiteral("/")};
    // An idle caption is empty and not among the steps, so late data can't restart the spinner.
    // After the last step, index 3, (3 + 1) % 4 leads back to the first.
    const qsizetype at = steps.indexOf(m_caption);
    if (at >= 0) {
      setControls(steps[(at + 1) % steps.size()], m_refreshEnabled, m_abortEnabled);
    }
  });
}

void RssFeedFetcher::ApplyProxy(const TOptions &options) {
  m_http.applyProxySettings(options);
}

// "20 min" gives 20. Text that doesn't start with a number gives 0, which setIntervalMinutes
// raises to 1.
int RssFeedFetcher::minutesOf(const QString &comboText) {
  return comboText.section(QLatin1Char(' '), 0, 0).toInt();
}

QString RssFeedFetcher::releaseNameOf(const QString &title) {
  return releaseToken(title);
}

void RssFeedFetcher::log(const QString &text, quint8 level, bool detail) {
  transmitmsg(detail, QStringLiteral("[RSS] [") + m_feed.FeedName + QStringLiteral("] ") + text,
              level);
}

void RssFeedFetcher::report(const RssText &text) {
  log(text.Logged, 2);
  emit problem(text.Shown);
}

// The word is looked up at each call instead of being kept in m_caption, so an idle button follows
// a change of language.
QString RssFeedFetcher::refreshCaption() const {
  return m_caption.isEmpty() ? LangText(LangConst::str_refresh) : m_caption;
}

void RssFeedFetcher::setControls(const QString &caption, bool refresh, bool abort) {
  m_caption = caption;
  m_refreshEnabled = refresh;
  m_abortEnabled = abort;
  emit controlsChanged();
}

// Calling an empty std::function would throw, so without a naming step the cleaned name, the
// default download folder for both folders and no unpacking are used.
TNzbNaming RssFeedFetcher::name(const QString &collection) const {
  return naming ? naming(collection)
                : TNzbNaming{SafeFileName(collection), Options.DownloadDir, Options.DownloadDir,
                             false};
}

// The head is only copied here, not removed, because onFinished still needs it in the queue.
void RssFeedFetcher::PumpTick() {
  if (m_queue.isEmpty() || m_busy) {
    return;
  }
  const TRSSRecord head = m_queue.first();
  switch (head.Kind) {
  case TRSSRecord::TimerRefresh:
    log(QStringLiteral("Refreshing ") + urlForLog(head.Url), 0, true);
    start(TimerRequest, head);
    break;
  case TRSSRecord::NzbFetch:
    if (m_clock.now() < head.DueTime) {
      // A fetch waiting for its retry goes to the back so that it doesn't hold up the rest. With a
      // fetch due in 40 seconds ahead of a refresh, this tick only swaps them and the next tick
      // starts the refresh.
      m_queue.move(0, m_queue.size() - 1);
      return;
    }
    log(QStringLiteral("Fetching ") + head.Name, 0, true);
    log(QStringLiteral("URL: ") + urlForLog(head.Url), 0, true);
    start(FetchRequest, head);
    break;
  default:
    log(QStringLiteral("Manual refreshing ") + urlForLog(head.Url), 0, true);
    start(ManualRequest, head);
    break;
  }
}

// The kind is kept for the handlers of the answer. m_busy goes up before the request, as
// onFinished ignores an answer while it is down.
void RssFeedFetcher::start(quint8 requestKind, const TRSSRecord &item) {
  m_requestKind = requestKind;
  setControls(Spinner, m_refreshEnabled, m_abortEnabled);
  m_busy = true;
  m_http.get(QUrl(item.Url), item.Cookie);
}

TRSSRecord RssFeedFetcher::refreshOf(quint8 kind, const QString &urlLine) const {
  TRSSRecord r;
  r.Kind = kind;
  r.DueTime = m_clock.now();
  r.Url = UrlPart(urlLine);
  r.Cookie = CookiePart(urlLine);
  return r;
}

// With an interval of 20, nineteen calls only count and the twentieth queues the URLs and starts
// again from 0.
void RssFeedFetcher::AutoRefreshTick() {
  if (++m_tickCount < m_intervalMinutes) {
    return;
  }
  for (const QString &line : m_feed.Urls) {
    m_queue << refreshOf(TRSSRecord::TimerRefresh, line);
  }
  m_tickCount = 0;
}

void RssFeedFetcher::setTimerDown(bool down) {
  m_timerDown = down;
  if (down) {
    // Sets the count to the limit so that the call below queues the URLs at once instead of after
    // a full interval. Letting the timer up leaves refreshes that are already queued in place.
    m_tickCount = m_intervalMinutes;
    AutoRefreshTick();
  }
  setControls(m_caption, !down, m_abortEnabled);
}

bool RssFeedFetcher::ManualRefresh(QString *error) {
  try {
    m_feed.clearItems();
  } catch (const SqliteError &e) {
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    // clearItems empties the rows in memory before it deletes in the database, so the list has
    // changed even when the delete throws.
    emit rowsChanged();
    return false;
  }
  emit rowsChanged();
  // The refreshes go ahead of waiting work but keep the order of the URL lines: during a request
  // two of them land at positions 1 and 2, otherwise at 0 and 1.
  qsizetype at = m_busy ? 1 : 0; // the item in flight stays the head
  for (const QString &line : m_feed.Urls) {
    m_queue.insert(qMin(at++, m_queue.size()), refreshOf(TRSSRecord::ManualRefresh, line));
  }
  setControls(Spinner, false, true);
  return true;
}

void RssFeedFetcher::Abort() {
  if (m_busy) {
    // Set before the abort, so that an answer arriving during the call already finds it. The other
    // queued items stay and are worked off by later ticks.
    m_abortPending = true;
    m_http.abort();
  }
  setControls(QString(), true, false);
}

void RssFeedFetcher::Stop() {
  m_queue.clear();
  m_busy = false; // the answer of the abort finds nothing to report to
  m_abortPending = false;
  m_http.abort();
}

// The kind is forced to a fetch, while DueTime stays as the caller set it.
void RssFeedFetcher::queueFetch(const TRSSRecord &item) {
  TRSSRecord r = item;
  r.Kind = TRSSRecord::NzbFetch;
  m_queue << r;
}

// Looks for a current URL line that has this very cookie and whose URL lets it go to the link.
// Once that line has been removed or its cookie changed, the row's link is fetched without a
// cookie.
QString RssFeedFetcher::cookieFor(const QString &link, const QString &cookie) const {
  if (cookie.isEmpty()) {
    return {};
  }
  const QUrl target(link);
  for (const QString &line : m_feed.Urls) {
    if (CookiePart(line) == cookie && cookieMayFollow(QUrl(UrlPart(line)), target)) {
      return cookie;
    }
  }
  return {};
}

void RssFeedFetcher::onFinished(const RssHttp::Result &result) {
  // After Stop both conditions hold, so a late answer changes neither the rows nor the queue.
  if (!m_busy || m_queue.isEmpty()) {
    return;
  }
  if (result.Ok) {
    onSuccess(result);
  } else {
    onFailure(result);
  }
  m_busy = false;
  m_abortPending = false;
}

void RssFeedFetcher::onSuccess(const RssHttp::Result &result) {
  // Taken out before the abort is checked, so an item whose answer came whole after Abort is
  // dropped and not tried again.
  const TRSSRecord head = m_queue.takeFirst();
  if (m_abortPending) {
    // The user stopped it: what came anyway is not used.
    setControls(QString(), m_refreshEnabled, m_abortEnabled);
    return;
  }
  switch (m_requestKind) {
  case TimerRequest:
    listTimerRefresh(result, head);
    setControls(QString(), m_refreshEnabled, m_abortEnabled);
    break;
  case ManualRequest:
    listManualRefresh(result, head);
    setControls(QString(), true, false);
    break;
  default: {
    TRSSRecord item = head;
    log(QStringLiteral("Fetched: ") + item.Name, 0, true);
    const RssNzbOutcome out =
        storeFetchedNzb(result.Body, item, nzbDir.isEmpty() ? Options.NZBDir : nzbDir, naming);
    for (const QString &line : out.Details) {
      log(line, 0, true);
    }
    // Without an import sink the jobs go nowhere, though the NZB has been through storeFetchedNzb
    // by then.
    for (const TNZBImportJob &job : out.Jobs) {
      if (importSink) {
        importSink(job);
      }
    }
    if (!out.Error.isEmpty()) {
      report(RssText::plain(item.Name + QStringLiteral(": ")) + out.Error);
    }
    setControls(QString(), m_refreshEnabled, m_abortEnabled);
    break;
  }
  }
}

void RssFeedFetcher::onFailure(const RssHttp::Result &result) {
  if (m_timerDown) {
    setControls(QString(), m_refreshEnabled, m_abortEnabled);
  } else {
    setControls(QString(), true, false);
  }
  TRSSRecord &head = m_queue.first();
  // A failed refresh is reported and removed without a retry; only NZB fetches go on to the
  // counting below.
  if (m_requestKind != FetchRequest) {
    const QString url = urlForLog(head.Url);
    report({LangText(LangConst::rss_refresh_failed).arg(url, result.Error.Shown),
            LangEnglish(LangConst::rss_refresh_failed).arg(url, result.Error.Logged)});
    m_queue.removeFirst();
    return;
  }
  // The item stays at the head with a new due time, and the next PumpTick moves it back if other
  // work waits. Failures 1 to 4 keep it for another try a minute later, the fifth removes it.
  ++head.RetryCount;
  head.DueTime = m_clock.now().addSecs(60);
  log(QStringLiteral("Error while fetching %1 (%2/%3)")
          .arg(head.Name)
          .arg(head.RetryCount)
          .arg(MaxFetchTries),
      2);
  log(QStringLiteral("URL: ") + urlForLog(head.Url), 2);
  log(QStringLiteral("Error code: %1").arg(result.ErrorCode), 2);
  log(QStringLiteral("Response code: %1").arg(result.Status), 2);
  if (head.RetryCount < MaxFetchTries) {
    log(QStringLiteral("Retrying in 1 minute"), 2);
  } else {
    m_queue.removeFirst();
    log(QStringLiteral("Removing item from download list"), 2);
  }
  emit problem(result.Error.Shown);
}

// Searches the whole URL without regard to case, not just its host part. The check for an empty
// host is needed because each text contains the empty one.
bool RssFeedFetcher::listDescriptions(const QString &url) const {
  return !listDescriptionHost.isEmpty() && url.toLower().contains(listDescriptionHost.toLower());
}

// An unreadable feed is reported but not treated as a failed request: the callers go on with
// whatever items the result holds.
RssParseResult RssFeedFetcher::parseFeed(const RssHttp::Result &result, const TRSSRecord &item) {
  RssParseResult parsed = parseRssFeed(result.Body, listDescriptions(item.Url));
  if (!parsed.Error.isEmpty()) {
    const QString url = urlForLog(item.Url);
    report({LangText(LangConst::rss_feed_unreadable).arg(url, parsed.Error.Shown),
            LangEnglish(LangConst::rss_feed_unreadable).arg(url, parsed.Error.Logged)});
  }
  return parsed;
}

void RssFeedFetcher::listTimerRefresh(const RssHttp::Result &result, const TRSSRecord &item) {
  const RssParseResult parsed = parseFeed(result, item);
  qsizetype insertAt = 0;
  for (const RssParsedItem &entry : parsed.Items) {
    // insertRow makes a title known at once, so one that appears twice in the same answer, or
    // again under another URL of the feed, is listed only once.
    if (!entry.Complete || m_feed.isKnown(entry.Title)) {
      continue;
    }
    TRSSItemData row;
    row.Name = entry.Title;
    row.Description = entry.Description;
    row.Link = entry.Link;
    row.Date = m_clock.now();
    row.Cookie = item.Cookie;
    RssFilterResult verdict;
    if (MatchFilters(m_feed.filterText(), entry.Title.toLower(), verdict)) {
      row.RowState = TRSSItemData::Accepted;
      ++SessionStats.RSSAllowed;
    } else {
      row.RowState = TRSSItemData::Denied;
      ++SessionStats.RSSDenied;
    }
    // Counting up keeps the feed's own order on top: its first new item goes to 0, the second to
    // 1, and older rows move down.
    m_feed.insertRow(insertAt++, row);
    if (verdict.Accepted) {
      acceptItem(entry.Title, entry.Link, item.Cookie, verdict);
    }
  }
  // Written now, before any accepted NZB is fetched: after a crash the
  // items are known and nothing is fetched twice.
  m_feed.SaveItems();
  emit rowsChanged();
}

void RssFeedFetcher::acceptItem(const QString &title, const QString &link, const QString &cookie,
                                const RssFilterResult &verdict) {
  // The release name replaces the title only when the option is on, in the feed or in the matching
  // filter, and the title yields one; otherwise the full title stays.
  QString itemName = title;
  if (m_feed.Settings.StateRlsName || verdict.ReleaseName) {
    const QString release = releaseNameOf(title);
    if (!release.isEmpty()) {
      itemName = release;
    }
  }
  log(QStringLiteral("Filter hit:") + itemName, 0);
  if (link.isEmpty()) {
    report(RssText::of(LangConst::rss_no_nzb_link, itemName));
    return;
  }
  const TNzbNaming named = name(itemName);
  const QString safe = SafeFileName(itemName);
  // A folder given by the filter wins over the one from the naming step, checked for each folder
  // on its own. With the cleaned name Show.S01, "tv/%NZBSUBJECT" becomes "tv/Show.S01"; the
  // cleaned name is used so that the title can't bring in characters unfit for a folder.
  QString downloadDir = verdict.DownloadDir;
  QString unrarDir = verdict.UnrarDir;
  downloadDir.replace(QStringLiteral("%NZBSUBJECT"), safe);
  unrarDir.replace(QStringLiteral("%NZBSUBJECT"), safe);
  TRSSRecord r;
  r.Kind = TRSSRecord::NzbFetch;
  r.DueTime = m_clock.now();
  r.Url = link;
  // The item's link may lead to another host than the feed, so the feed's cookie passes through
  // cookieFor first.
  r.Cookie = cookieFor(link, cookie);
  r.Name = safe;
  r.DownloadDir = downloadDir.isEmpty() ? named.DownloadDir : downloadDir;
  r.UnrarDir = unrarDir.isEmpty() ? named.UnrarDir : unrarDir;
  r.ExecuteCommand = verdict.Command;
  r.QueueOptions = queueOptions(m_feed.Settings.StateFirst || verdict.First,
                                m_feed.Settings.StatePaused || verdict.Paused);
  r.Unpack = named.Unpack ? QStringLiteral("1") : QStringLiteral("0");
  m_queue << r;
}

// Lists the entries without asking the filters or looking for known titles, and queues no fetch.
// ManualRefresh has emptied the list before, and appending puts the items of several URLs one
// after another.
void RssFeedFetcher::listManualRefresh(const RssHttp::Result &result, const TRSSRecord &item) {
  const RssParseResult parsed = parseFeed(result, item);
  for (const RssParsedItem &entry : parsed.Items) {
    TRSSItemData row;
    row.Name = entry.Title;
    row.Description = entry.Description;
    row.Link = entry.Link;
    row.Date = m_clock.now();
    row.Cookie = item.Cookie;
    m_feed.appendRow(row);
  }
  m_feed.SaveItems();
  emit rowsChanged();
}
