#pragma once

#include "foundation/Clock.h"
#include "rss/RssFeedFetcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class EnterNameDialogHost;
class QWidget;
class RssPages;
class TRSSSetupForm;
class TZendrikMainForm;

// Joins the RSS feeds to the main window: the feed database is made at the
// first start (carrying the older RSS settings over), the RSS tab holds the
// feed pages, which name a row queued by hand in the program's "Enter name"
// window, the toolbar's RSS button opens the one setup dialog, the
// enabled feeds open when the window is first shown (a moment later while the
// RSS tab is out of sight) and every tab is closed
// (and saved) when the window closes.
class RssWiring : public QObject {
  Q_OBJECT
public:
  // miscFolder: where rssdb.zdk and the older RSS files lie; importSink: the
  // program's import, which the tabs hand their NZBs to; clock: the feeds' due
  // times and item dates.
  RssWiring(TZendrikMainForm &window, const QString &miscFolder, const RssImportSink &importSink,
            const Clock &clock = Clock::system());
  ~RssWiring() override;

  RssPages *pages() const;
  // The setup dialog, made and shown unless one is open.
  TRSSSetupForm *openSetup();

  // Creates rssdb.zdk when it is missing; the older RSS files are deleted
  // only after a conversion that went through. False after a failure.
  static bool prepareDatabase(const QString &miscFolder, QString *error = nullptr);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Opens the enabled feeds, once: when the RSS pages are first shown, or
  // after the window's first paint, whichever comes first.
  void loadFeeds();

  QPointer<TZendrikMainForm> m_window;
  QPointer<RssPages> m_pages;
  QPointer<TRSSSetupForm> m_setup;
  std::unique_ptr<EnterNameDialogHost> m_nameDialog; // the tabs' "Enter name" window
  bool m_loaded = false;
};
