/*
 * Shows busy state in two places: the window's icon and the launcher entry. The show() method
 * swaps or restores the icon, then hands progress and count to the launcher; the event filter asks
 * for a resend when the window reappears.
 */
#include "shell/ui/BusyIndication.h"

#include "shell/TaskbarProgress.h"
#include "shell/ui/TrayIconImages.h"

#include <QWindowStateChangeEvent>

BusyIndication::BusyIndication(QWidget *window, LauncherEntry *launcher)
    : m_window(window), m_launcher(launcher) {
  if (m_window) {
    m_window->installEventFilter(this);
  }
}

bool BusyIndication::eventFilter(QObject *watched, QEvent *event) {
  if (m_launcher != nullptr && watched == m_window.data()) {
    // Leaving the minimised state counts whatever comes next, so minimised to maximised resends
    // while normal to maximised does not.
    const bool restored =
        event->type() == QEvent::WindowStateChange
            ? (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized) &&
                  !m_window->isMinimized()
            : event->type() == QEvent::Show;
    if (restored) {
      m_launcher->resend();
    }
  }
  return false;
}

void BusyIndication::show(const QString &applicationIcon, const TaskbarProgress &taskbar,
                          qint64 queuedCollections) {
  if (m_window) {
    const bool busy = !applicationIcon.isEmpty();
    if (busy && (!m_busyIcon || m_shownList != applicationIcon)) {
      if (!m_busyIcon) {
        // Saved only on the step from idle to busy; a change from one busy picture to another must
        // not overwrite the icon to restore.
        m_ownIcon = m_window->windowIcon();
      }
      m_window->setWindowIcon(TrayIconImage(applicationIcon, 0));
      m_shownList = applicationIcon;
      m_busyIcon = true;
    } else if (!busy && m_busyIcon) {
      m_window->setWindowIcon(m_ownIcon);
      m_busyIcon = false;
      m_shownList.clear();
    }
  }
  if (m_launcher != nullptr) {
    LauncherEntry::State state;
    state.ProgressVisible = taskbar.progressShown();
    state.ProgressPercent = taskbar.ProgressPercent;
    state.Count = queuedCollections;
    m_launcher->update(state);
  }
}
