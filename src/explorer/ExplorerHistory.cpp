/*
 * Keeps the visited folders in one list with a position for the current one; visit() cuts and
 * appends, while back() and forward() move through step().
 */
#include "explorer/ExplorerHistory.h"

#include <QtGlobal>

// At least 2, so that one step back stays possible.
ExplorerHistory::ExplorerHistory(int limit) : m_limit(qMax(2, limit)) {}

void ExplorerHistory::visit(const QString &folder) {
  if (folder.isEmpty() || current() == folder) {
    return;
  }
  // With A, B, C and B current, visiting D leaves A, B, D.
  while (m_folders.size() > m_position + 1) {
    m_folders.removeLast();
  }
  m_folders << folder;
  m_position = int(m_folders.size()) - 1;
  if (m_folders.size() > m_limit) {
    m_folders.removeFirst();
    --m_position;
  }
}

QString ExplorerHistory::back(const Usable &usable, QStringList *dropped) {
  return step(-1, usable, dropped);
}

QString ExplorerHistory::forward(const Usable &usable, QStringList *dropped) {
  return step(+1, usable, dropped);
}

QString ExplorerHistory::step(int direction, const Usable &usable, QStringList *dropped) {
  for (int i = m_position + direction; i >= 0 && i < m_folders.size();) {
    const QString folder = m_folders.at(i);
    if (!usable || usable(folder)) {
      m_position = i;
      return folder;
    }
    if (dropped) {
      *dropped << folder;
    }
    m_folders.removeAt(i);
    // Going back from position 3 past a refused folder 2, the current folder moves to 2 and the
    // search goes on at 1. Going forward, the next folder slides into i by itself.
    if (direction < 0) { // the folders before the current one moved down
      --m_position;
      --i;
    }
  }
  return {};
}

QString ExplorerHistory::current() const {
  return m_position >= 0 && m_position < m_folders.size() ? m_folders.at(m_position) : QString();
}
