/*
 * Drives the portal's login form by a small state machine: each entry point stores in m_handler
 * what the next finished page should lead to, then opens a page, and documentComplete takes the
 * step from there. Form filling and clicks answer later through callbacks, so each callback checks
 * again that the pane still exists and that the same step is still wanted. The handler must
 * therefore be set before the load or click that it is meant for.
 */
#include "shell/ui/UserZonePane.h"

#include "shell/PortalPages.h"
#include "shell/ui/PortalBrowser.h"

#include <QPointer>

UserZonePane::UserZonePane(std::function<Account()> account, QWidget *parent)
    : PortalPane(QStringLiteral("uz_webbrowser"), parent), m_account(std::move(account)) {
  connect(this, &PortalPane::pageLoaded, this, &UserZonePane::documentComplete);
}

void UserZonePane::visit() {
  if (m_loggedIn) {
    return;
  }
  m_handler = Handler::AutoLogin;
  openPage(PortalPages::UserZone);
}

void UserZonePane::mtb_home_buttonClick() {
  if (!m_loggedIn || !page()) {
    m_handler = Handler::None;
    m_loggedIn = false;
    openPage(PortalPages::Start);
    return;
  }
  // Set before the click, since the page that the logout loads is what brings documentComplete to
  // its Logout case.
  m_handler = Handler::Logout;
  m_loggedIn = false;
  QPointer<UserZonePane> self(this);
  page()->ClickWebFormButton(QStringLiteral("Logout"), [self](bool clicked) {
    if (self && !clicked && self->m_handler == Handler::Logout) {
      // No logout button on the page: nothing will load, so go home now.
      self->m_handler = Handler::None;
      self->openPage(PortalPages::Start);
    }
  });
}

void UserZonePane::openDownloadPage() {
  if (m_loggedIn) {
    m_handler = Handler::None;
    openPage(PortalPages::DownloadSoftware);
    return;
  }
  m_handler = Handler::LoginBeforeDownload;
  openPage(PortalPages::UserZoneBeforeDownload);
}

void UserZonePane::fillLogin(std::function<void(bool)> done) {
  const Account account = m_account ? m_account() : Account{};
  // The portal check keeps the account's password out of a page that a redirect or a followed link
  // has brought into the pane.
  if (account.user.isEmpty() || account.password.isEmpty() || !page() ||
      !PortalPages::isOwnPage(currentUrl(), portal())) {
    done(false);
    return;
  }
  QPointer<UserZonePane> self(this);
  // The password is filled only from the callback of the first field, so done(true) means that
  // both fields were found.
  page()->SetWebFormField(
      QStringLiteral("nick"), account.user, [self, password = account.password, done](bool nick) {
        if (!nick || !self || !self->page()) {
          done(false);
          return;
        }
        self->page()->SetWebFormField(QStringLiteral("password"), password, done);
      });
}

void UserZonePane::documentComplete(bool ok) {
  if (!ok) {
    return; // an error page holds no form of the portal
  }
  QPointer<UserZonePane> self(this);
  switch (m_handler) {
  case Handler::None:
    return;
  case Handler::AutoLogin:
    fillLogin([self](bool filled) {
      if (self && filled && self->m_handler == Handler::AutoLogin && self->page()) {
        self->page()->ClickWebFormButton(QStringLiteral("Login"), {});
        self->m_loggedIn = true;
      }
    });
    return;
  case Handler::Logout:
    m_handler = Handler::None;
    m_loggedIn = false;
    openPage(PortalPages::Start);
    return;
  case Handler::LoginBeforeDownload:
    fillLogin([self](bool filled) {
      if (self && filled && self->m_handler == Handler::LoginBeforeDownload && self->page()) {
        // Both members change before the click, so the page loaded by the login is met by
        // LoginBeforeDownload2, which goes on to the download page instead of filling the form
        // again.
        self->m_loggedIn = true;
        self->m_handler = Handler::LoginBeforeDownload2;
        self->page()->ClickWebFormButton(QStringLiteral("Login"), {});
      }
    });
    return;
  case Handler::LoginBeforeDownload2:
    m_handler = Handler::None;
    openPage(PortalPages::DownloadSoftware);
    return;
  }
}
