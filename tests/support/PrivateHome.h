#pragma once

#include <QString>
#include <QTemporaryDir>

// A home of the caller's own: while it lives, HOME, XDG_DATA_HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into a temporary folder, so the
// program makes its data folder, its .nzb association and its sockets there
// and never touches the user's; the system bus address leads nowhere, and so
// does the web proxy for any host but loopback. Also puts the program's
// shared state (options, server list, wizard choices, thread flags, job lists) back to how a fresh
// process starts.
class PrivateHome {
public:
  PrivateHome();
  PrivateHome(const PrivateHome &) = delete;
  PrivateHome &operator=(const PrivateHome &) = delete;

  // A path below the temporary folder ("home", "xdg", or anything else).
  QString filePath(const QString &Name) const { return m_dir.filePath(Name); }
  // The program's data folder in it: $XDG_DATA_HOME/Zendrik.HOV.
  QString dataFolder() const;

private:
  QTemporaryDir m_dir;
};
