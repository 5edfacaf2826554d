/*
 * Builds the wizard's server list from the provider's values and the user's choices, and cleans a
 * typed login. ProviderServerGroups stores the name and password exactly as handed in, so any
 * cleaning has to happen before that call.
 */
#include "setup/ProviderServers.h"

namespace {

QString withoutLineBreaks(QString text) {
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  text.remove(QChar(0));
  return text;
}

// Any rate other than 0 and 1 gets 12 connections.
QString connectionsFor(quint8 dataRate) {
  switch (dataRate) {
  case 0:
    return QStringLiteral("4");
  case 1:
    return QStringLiteral("8");
  default:
    return QStringLiteral("12");
  }
}

} // namespace

TMultiservers ProviderServerGroups(const TProviderSettings &provider, const TWizardChoices &choices,
                                   const QString &userName, const QString &password) {
  TMultiservers groups;
  const struct {
    const char *name;
    bool secondSite;
  } sites[] = {{"Holvane usenet server NL", false}, {"Holvane usenet server USA", true}};
  for (const auto &site : sites) {
    Tserver s;
    s.Enabled = true;
    s.Name = QString::fromLatin1(site.name);
    s.Host = provider.host(choices.Wiz_SSL, site.secondSite);
    s.Port = provider.port(choices.Wiz_SSL, choices.Wiz_KabelD);
    s.Connections = connectionsFor(choices.Wiz_DataRate);
    s.LoginRequired = true;
    s.UserName = userName;
    s.Password = password;
    s.UseSSL = choices.Wiz_SSL;
    s.SelectGroup = false;
    s.UseArticle = false;
    groups.append(Tserversarray{s});
  }
  return groups;
}

QString ProviderUserName(const QString &typed, const TProviderSettings &provider) {
  QString name = withoutLineBreaks(typed).trimmed();
  // With an empty domain the search would be for a bare "@" and would cut any name that holds one.
  if (!provider.ProviderLoginDomain.isEmpty()) {
    const qsizetype at =
        name.toLower().indexOf(QLatin1Char('@') + provider.ProviderLoginDomain.toLower());
    if (at >= 0) {
      name.truncate(at);
    }
  }
  return name;
}

QString ProviderPassword(const QString &typed) {
  // Blanks are kept, unlike in the user name, as they may belong to the password.
  return withoutLineBreaks(typed);
}
