#pragma once

#include <QString>
#include <QUrl>

// The pages of the provider's web portal that the user-zone and news panes
// open, under the portal's address (a setting, "https://host/").
namespace PortalPages {

inline const QString Start = QStringLiteral("/");
inline const QString UserZone = QStringLiteral("/user/");
inline const QString UserZoneBeforeDownload = QStringLiteral("/user");
inline const QString DownloadSoftware = QStringLiteral("/content/downloadsoftware");
inline const QString News = QStringLiteral("/usenet-news");

// The page at path under the portal; invalid when the portal's address is
// empty or not a web address.
QUrl page(const QString &portal, const QString &path);

// Whether a page lies on the portal itself over https (the same host and
// port): only there is the account filled into a form.
bool isOwnPage(const QUrl &page, const QString &portal);

} // namespace PortalPages
