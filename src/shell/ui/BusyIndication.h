#pragma once

#include "shell/LauncherEntry.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

class TaskbarProgress;

// The busy indication beyond the tray: the window's icon (which the taskbar
// button shows) is the application icon the post-processing chose (the
// tray's orange or purple picture while a repair or an extraction runs,
// unless the setting keeps the task icon); and the launcher shows the
// taskbar progress (while the setting allows it) and the number of queued
// collections, sent again when the window comes back from the tray or from
// its minimised state.
class BusyIndication : public QObject {
public:
  BusyIndication(QWidget *window, LauncherEntry *launcher);

  // applicationIcon: the picture list of the application icon, "OrangeZ16"
  // or "PurpleZ16"; empty: the window's own icon.
  void show(const QString &applicationIcon, const TaskbarProgress &taskbar,
            qint64 queuedCollections);
  bool busyIconShown() const { return m_busyIcon; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<QWidget> m_window;
  LauncherEntry *m_launcher;
  QIcon m_ownIcon;
  QString m_shownList;
  bool m_busyIcon = false;
};
