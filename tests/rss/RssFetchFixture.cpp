/*
 * Sets up one feed with its fetcher and steps the fetcher by hand until its work is done. makeFeed
 * has to run before pumpUntilIdle, which uses the fetcher it creates; import jobs and problem
 * texts gather in the fixture meanwhile. The free functions at the end build the RSS and NZB bytes
 * for a server to hand out.
 */
#include "RssFetchFixture.h"

#include "foundation/Log.h"
#include "shell/ProgramIdentity.h"
#include "support/TestWaits.h"

RssFetchFixture::RssFetchFixture() {
  server.start();
}

void RssFetchFixture::makeFeed(const QStringList &urlLines, const QString &filter) {
  feedId = db.addFeed(QStringLiteral("Test feed"), urlLines, filter);
  feed = std::make_unique<RssFeed>(db.path(), feedId);
  feed->LoadFeedState();
  fetcher = std::make_unique<RssFeedFetcher>(*feed, clock, programTitleAndVersion().toUtf8());
  fetcher->nzbDir = nzbDir.path();
  fetcher->importSink = [this](const TNZBImportJob &job) { jobs << job; };
  // A fixed rule in place of the real naming: "x" gives the folders /cat/x and /catunrar/x.
  fetcher->naming = [](const QString &name) {
    return TNzbNaming{name, QStringLiteral("/cat/") + name, QStringLiteral("/catunrar/") + name,
                      true};
  };
  QObject::connect(fetcher.get(), &RssFeedFetcher::problem,
                   [this](const QString &text) { problems << text; });
}

void RssFetchFixture::pumpUntilIdle(int timeoutMs) {
  spinUntil(
      [&] {
        fetcher->PumpTick();
        if (fetcher->busy()) {
          return false;
        }
        for (const TRSSRecord &r : fetcher->workQueue()) {
          // Only an NZB fetch due later than the clock may stay in the queue. With the clock at
          // 20:00, one due at 20:01 ends the wait, while one due at 20:00 is pumped again.
          if (r.Kind != TRSSRecord::NzbFetch || r.DueTime <= clock.now()) {
            return false;
          }
        }
        return true;
      },
      timeoutMs);
}

QStringList RssFetchFixture::takeLog() {
  QStringList lines;
  for (const auto &node : LogQueue.takeAll()) {
    lines << node->Text;
  }
  return lines;
}

QByteArray rssDocument(const QList<QByteArray> &items) {
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>t</title>" +
         items.join('\n') + "</channel></rss>";
}

QByteArray rssItem(const QByteArray &title, const QByteArray &link, const QByteArray &description) {
  QByteArray item = "<item><title>" + title + "</title>";
  // An empty link leaves out the whole element, which gives an item without a link.
  if (!link.isEmpty()) {
    item += "<link>" + link + "</link>";
  }
  // CDATA lets the description hold markup as it is, though not "]]>". Title and link are inserted
  // raw and must already be valid XML.
  return item + "<description><![CDATA[" + description + "]]></description></item>";
}

QByteArray nzbText(const QByteArray &subject) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nzb "
         "xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">"
         "<file poster=\"p\" date=\"1\" subject=\"" +
         subject +
         " (1/1)\"><groups><group>alt.test</group></groups><segments>"
         "<segment bytes=\"10\" number=\"1\">a@b</segment></segments></file></nzb>";
}
