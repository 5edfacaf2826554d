#pragma once

#include <QString>

// The fields of a news server that a download worker copies at creation.
// Filled from the server list's record by the connection control.
struct TWorkerServer {
  QString Name;
  QString Host;
  QString Port = QStringLiteral("119");
  bool LoginRequired = false;
  QString UserName;
  QString Password;
  bool UseSSL = false;
  bool SelectGroup = false; // send GROUP before fetching, unless already in it
  bool UseArticle = false;  // ARTICLE instead of BODY
};
