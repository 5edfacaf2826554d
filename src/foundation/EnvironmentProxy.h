#pragma once

#include <QNetworkProxy>
#include <QUrl>

// The proxy that the process environment names for a web address, as Linux
// programs read it: https_proxy for https, http_proxy for http (either in
// capitals as well), an address without a scheme taken as http. Hosts in
// no_proxy (names or domain suffixes, "*" for all) and loopback hosts go
// direct. NoProxy when nothing applies.
QNetworkProxy EnvironmentProxy(const QUrl &url);
