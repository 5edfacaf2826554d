#pragma once

#include "shell/ui/UserZonePane.h"

#include <QObject>
#include <QString>

class NewsPane;
class TZendrikMainForm;

// The provider portal's panes in the main window: the News and User zone
// tabs open their pages on their first visits, "Home" logs out of the user
// zone, "Forum" opens the program's forum in the desktop's browser, and a
// newer version is offered on the portal's download page.
class PortalPanes : public QObject {
  Q_OBJECT
public:
  struct Addresses {
    QString portal; // the user portal, "https://host/"
    QString forum;  // the program's forum page
  };
  PortalPanes(TZendrikMainForm &window, const Addresses &addresses,
              std::function<UserZonePane::Account()> account);

  UserZonePane *userZone() const { return m_userZone; }
  NewsPane *news() const { return m_news; }

  void mtb_home_buttonClick();
  void mtb_forum_buttonClick();
  // After the notice of a newer version: the User zone tab with the
  // download page.
  void openDownloadPage();

private:
  // Makes sheet the active tab without the visit a user's change makes.
  void showTab(const QString &sheet);
  void tabActivated(const QString &sheet);

  TZendrikMainForm &m_window;
  QString m_forum;
  UserZonePane *m_userZone;
  NewsPane *m_news;
  bool m_switching = false;
};
