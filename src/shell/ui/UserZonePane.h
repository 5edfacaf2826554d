#pragma once

#include "shell/ui/PortalPane.h"

#include <functional>

// The User zone tab's pane: the user's account pages on the portal, into
// which the provider account is logged in by filling the portal's login form
// ("nick", "password", the "Login" button) on the portal's own https pages.
// "Home" logs out; a newer version leads to the download page, logging in
// first when needed.
class UserZonePane : public PortalPane {
  Q_OBJECT
public:
  struct Account {
    QString user;
    QString password;
  };
  // account: read whenever a login is tried (the wizard may change it).
  explicit UserZonePane(std::function<Account()> account, QWidget *parent = nullptr);

  // The tab became the active one: unless logged in, opens the user zone
  // with the automatic login.
  void visit();
  // The Home button (the tab is already the active one).
  void mtb_home_buttonClick();
  // The download page of a newer version (the tab is already active).
  void openDownloadPage();

  bool UserZonePageLoaded() const { return m_loggedIn; }

private:
  // What a completed page leads to (the browser's document-complete
  // handler of the moment).
  enum class Handler { None, AutoLogin, Logout, LoginBeforeDownload, LoginBeforeDownload2 };

  void documentComplete(bool ok);
  // Fills "nick" and then "password" on the portal's own page; done(true)
  // when both were filled.
  void fillLogin(std::function<void(bool)> done);

  std::function<Account()> m_account;
  Handler m_handler = Handler::None;
  bool m_loggedIn = false;
};
