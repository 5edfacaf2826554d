#pragma once

#include "foundation/SocksSettings.h"

#include <QString>

struct TOptions;

// The connection settings a download worker copies once, when it is made.
struct TConnectionSettings {
  int ConnectionRetryDelay = 10;   // ticks
  int ConnectionTimeout = 30;      // ticks of silence
  int XPATConnectionTimeout = 300; // ticks of silence
  bool ConnectedWhileIdle = true;
  TSocksSettings Socks;
  // Appended after an at-sign to the user name of a server that needs a
  // login; empty appends nothing.
  QString ProviderLoginDomain;
  QString CaFile; // further trusted CAs (PEM), besides the system store
  int TickIntervalMs = 1000;

  // Copies the fields from the settings record (main thread).
  static TConnectionSettings fromOptions(const TOptions &options);
};
