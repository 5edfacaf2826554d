#pragma once

#include <QDBusConnection>
#include <QString>

// The taskbar button's progress and count on Linux desktops: the freedesktop
// LauncherEntry signal ("com.canonical.Unity.LauncherEntry" Update) that
// KDE's task manager, Dash to Dock, Plank and others show on the program's
// launcher. Only changes are sent; without a session bus nothing is sent.
class LauncherEntry {
public:
  struct State {
    bool ProgressVisible = false;
    int ProgressPercent = 0; // 0 to 100
    qint64 Count = 0;        // shown when above 0
    bool Urgent = false;

    bool operator==(const State &) const = default;
  };

  // The program's desktop file ("zendrik.desktop"), which names the launcher.
  explicit LauncherEntry(const QString &desktopFile = QStringLiteral("zendrik.desktop"),
                         QDBusConnection bus = QDBusConnection::sessionBus());

  // Sends the state when it differs from the last one sent; true when sent.
  bool update(const State &state);
  // Sends the last state again (a window back from the tray or from its
  // minimised state shows it anew); true when sent.
  bool resend();
  int sentSignals() const { return m_sent; }

  static constexpr const char *Interface = "com.canonical.Unity.LauncherEntry";
  static constexpr const char *ObjectPath = "/com/canonical/unity/launcherentry/zendrik";

private:
  bool send(const State &state);

  QString m_appUri;
  QDBusConnection m_bus;
  State m_last;
  bool m_sentOnce = false;
  int m_sent = 0;
};
