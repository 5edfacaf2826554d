/*
 * Connects the portal's two panes and the Home and Forum actions to the main window. A tab the
 * user activates arrives in tabActivated(), which calls the pane's visit(), while the program's
 * own jumps go through showTab(), which holds m_switching so that no visit is made, and then tell
 * the User zone pane what to open.
 */
#include "shell/ui/PortalPanes.h"

#include "foundation/LangConsts.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/NewsPane.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QAction>
#include <QDesktopServices>
#include <QTabWidget>
#include <QUrl>

namespace {

const QString UserZoneSheet = QStringLiteral("userzone_tabsheet");
const QString NewsSheet = QStringLiteral("hovnews_tabsheet");

// Needs a scheme and a host: "host/forum" parses as a bare path and fails. QUrl lowercases the
// scheme, so "HTTPS" passes too.
bool isWebAddress(const QUrl &url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

PortalPanes::PortalPanes(TZendrikMainForm &window, const Addresses &addresses,
                         std::function<UserZonePane::Account()> account)
    : QObject(&window), m_window(window), m_forum(addresses.forum),
      m_userZone(new UserZonePane(std::move(account))), m_news(new NewsPane) {
  // Both panes get their address before tabActivated is connected, so the first visit already has
  // it.
  m_userZone->setPortal(addresses.portal);
  m_news->setPortal(addresses.portal);
  window.setTabContent(UserZoneSheet, m_userZone);
  window.setTabContent(NewsSheet, m_news);
  connect(&window, &TZendrikMainForm::tabActivated, this, &PortalPanes::tabActivated);

  if (QAction *home = window.action(QStringLiteral("mtb_home_button"))) {
    home->setEnabled(true);
    connect(home, &QAction::triggered, this, &PortalPanes::mtb_home_buttonClick);
  }
  if (QAction *forum = window.action(QStringLiteral("mtb_forum_button"))) {
    const bool known = isWebAddress(QUrl(m_forum));
    forum->setEnabled(known);
    if (!known) {
      forum->setToolTip(LangText(LangConst::forum_no_address));
    }
    connect(forum, &QAction::triggered, this, &PortalPanes::mtb_forum_buttonClick);
  }
}

void PortalPanes::mtb_home_buttonClick() {
  showTab(UserZoneSheet);
  m_userZone->mtb_home_buttonClick();
}

void PortalPanes::mtb_forum_buttonClick() {
  const QUrl forum(m_forum);
  // An unusable address ends here without a message, since openUrl is not reached; the box appears
  // only when the desktop refuses a good one.
  if (isWebAddress(forum) && !QDesktopServices::openUrl(forum)) {
    // No browser on this desktop: said rather than nothing.
    ShowErrorBox(&m_window, LangText(LangConst::explorer_open_failed).arg(forum.toDisplayString()),
                 LangText(LangConst::str_warning_dialog_caption), QMessageBox::Warning);
  }
}

void PortalPanes::openDownloadPage() {
  showTab(UserZoneSheet);
  m_userZone->openDownloadPage();
}

void PortalPanes::showTab(const QString &sheet) {
  QTabWidget *tabs = m_window.mainpagecontrol();
  QWidget *page = m_window.tabSheet(sheet);
  // The index is -1 when there is no tab control or no page, or when the page is not among the
  // tabs; the sheet's undocked window, if it has one, is then brought forward instead.
  const int index = tabs && page ? tabs->indexOf(page) : -1;
  if (index < 0) {
    if (QWidget *undocked = m_window.undockedWindow(sheet)) {
      undocked->show();
      undocked->raise();
      undocked->activateWindow();
    }
    return;
  }
  // The flag covers just this call: the activation it raises is ignored, and the caller chooses
  // the page.
  m_switching = true;
  tabs->setCurrentIndex(index);
  m_switching = false;
}

void PortalPanes::tabActivated(const QString &sheet) {
  if (m_switching) {
    return;
  }
  if (sheet == UserZoneSheet) {
    m_userZone->visit();
  } else if (sheet == NewsSheet) {
    m_news->visit();
  }
}
