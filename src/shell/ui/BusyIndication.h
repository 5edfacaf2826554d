#pragma once

#include "shell/LauncherEntry.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

class TaskbarProgress;

// The busy indication beyond the tray: while a repair or an extraction runs
// the window's icon (which the taskbar button shows) takes the tray's
// orange or purple picture, unless the setting keeps the task icon; and the
// launcher shows the taskbar progress and the number of queued collections.
class BusyIndication {
public:
  BusyIndication(QWidget *window, LauncherEntry *launcher);

  // iconList: "GreenZ16" idle, "OrangeZ16" repairing, "PurpleZ16" extracting.
  void show(const QString &iconList, bool keepTaskIcon, const TaskbarProgress &taskbar,
            qint64 queuedCollections);
  bool busyIconShown() const { return m_busyIcon; }

private:
  QPointer<QWidget> m_window;
  LauncherEntry *m_launcher;
  QIcon m_ownIcon;
  QString m_shownList;
  bool m_busyIcon = false;
};
