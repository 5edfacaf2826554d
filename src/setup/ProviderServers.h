#pragma once

#include "foundation/ProviderSettings.h"
#include "foundation/Tserver.h"
#include "foundation/WizardChoices.h"

#include <QString>

// What the server wizard writes after a successful login test: exactly two
// server groups of one server each, the provider's first and second site,
// with the account's login, TLS and port as chosen and 4, 8 or 12
// connections for a slow, normal or fast line.
TMultiservers ProviderServerGroups(const TProviderSettings &provider, const TWizardChoices &choices,
                                   const QString &userName, const QString &password);

// A user name as typed, made fit to send: line breaks and NULs removed,
// blanks around it trimmed, and an "@" followed by the provider's domain (in
// any case) cut off, so the name is stored without the domain.
QString ProviderUserName(const QString &typed, const TProviderSettings &provider);
// A password as typed without line breaks and NULs (they would end the
// command line that carries it).
QString ProviderPassword(const QString &typed);
