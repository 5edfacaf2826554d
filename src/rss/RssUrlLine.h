#pragma once

#include <QString>
#include <QUrl>

// A feed's URL line may end in ":COOKIE:" and name=value pairs joined by ":".

// The text before the first ":COOKIE:" (the whole line without one).
QString UrlPart(const QString &Line);
// The text after it with every ":" made "; " (empty without the marker).
QString CookiePart(const QString &Line);

// The URL as it may stand in the log: scheme, host, port and path, without
// the query, the fragment or a login (they often carry keys).
QString urlForLog(const QUrl &url);
QString urlForLog(const QString &url);

// True when a cookie given for origin may be sent to target: the same host,
// and never from https down to plain http, where it would travel in clear.
bool cookieMayFollow(const QUrl &origin, const QUrl &target);
