#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class PortalPage;
class QLabel;
class QStackedLayout;
class QWebEngineView;

// A pane that shows pages of the provider's portal. Its browser is made on
// the first page it opens (so a program that never shows the pane never
// starts the browser); without a portal address the pane says so instead.
class PortalPane : public QWidget {
  Q_OBJECT
public:
  // browserName: the browser's object name.
  PortalPane(const QString &browserName, QWidget *parent = nullptr);

  void setPortal(const QString &portal) { m_portal = portal; }
  const QString &portal() const { return m_portal; }

  // Opens the portal's page at path; false (and nothing opened) without a
  // usable portal address.
  bool openPage(const QString &path);
  // The page the browser shows (empty before the first).
  QUrl currentUrl() const;
  QWebEngineView *browser() const { return m_browser; }
  PortalPage *page() const { return m_page; }

signals:
  // The browser finished loading its page (ok: without an error).
  void pageLoaded(bool ok);

private:
  void makeBrowser();

  QString m_browserName;
  QString m_portal;
  QStackedLayout *m_layout;
  QLabel *m_missing;
  QWebEngineView *m_browser = nullptr;
  PortalPage *m_page = nullptr;
};
