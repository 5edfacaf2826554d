#pragma once

#include <QList>
#include <QString>

// One news server of the server list.
struct Tserver {
  bool Enabled = false;
  QString Name;
  QString Host;
  QString Port;        // decimal text
  QString Connections; // decimal text; text that is not a number counts as 0
  bool LoginRequired = false;
  QString UserName;
  QString Password; // plain in memory, scrambled in the file
  bool UseSSL = false;
  bool SelectGroup = false; // send GROUP before fetching unless already in it
  bool UseArticle = false;  // ARTICLE instead of BODY

  bool operator==(const Tserver &) const = default;
};

// One server group; only its first server opens connections.
using Tserversarray = QList<Tserver>;
// All server groups.
using TMultiservers = QList<Tserversarray>;

// The program's server list (main thread only), empty until it is loaded.
extern TMultiservers Servers;
