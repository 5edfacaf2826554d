#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class PortalBrowser;
class PortalBrowserFactory;
class QLabel;
class QStackedLayout;

// A pane that shows pages of the provider's portal. Its browser is made on
// the first page it opens, from the browser plugin loaded then (so a program
// that never shows the pane never loads Qt WebEngine); without a portal
// address, or when the plugin cannot be loaded, the pane says so instead
// (the latter in the log too).
class PortalPane : public QWidget {
  Q_OBJECT
public:
  // browserName: the browser's object name.
  PortalPane(const QString &browserName, QWidget *parent = nullptr);

  void setPortal(const QString &portal) { m_portal = portal; }
  const QString &portal() const { return m_portal; }

  // Where the browser comes from: PortalBrowserLoader::factory unless set
  // (null, with the reason, when it cannot be had).
  using TBrowserSource = std::function<PortalBrowserFactory *(QString *Error)>;
  void setBrowserSource(TBrowserSource Source) { m_source = std::move(Source); }

  // Opens the portal's page at path; false (and nothing opened) without a
  // usable portal address or browser.
  bool openPage(const QString &path);
  // The page the browser shows (empty before the first).
  QUrl currentUrl() const;
  // The browser's view; null before the first page.
  QWidget *browser() const;
  // The browser's page, with its form helpers; null before the first page.
  PortalBrowser *page() const { return m_browser; }

signals:
  // The browser finished loading its page (ok: without an error).
  void pageLoaded(bool ok);

private:
  bool makeBrowser();
  void showMissing(const QString &text);

  QString m_browserName;
  QString m_portal;
  TBrowserSource m_source;
  QStackedLayout *m_layout;
  QLabel *m_missing;
  PortalBrowser *m_browser = nullptr; // owned by its view, a child of this
  bool m_unavailable = false;         // the browser could not be had: said once
};
