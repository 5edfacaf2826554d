#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The folders the explorer's list has shown, for Back and Forward. A folder
// shown by any other road (a click, Up, a favourite, the folder box) drops
// the folders ahead of the current one. A step skips folders that cannot be
// shown any more and forgets them.
class ExplorerHistory {
public:
  using Usable = std::function<bool(const QString &folder)>;

  explicit ExplorerHistory(int limit = 200);

  void visit(const QString &folder);
  bool canGoBack() const { return m_position > 0; }
  bool canGoForward() const { return m_position + 1 < m_folders.size(); }
  // The nearest earlier (later) folder that `usable` accepts, which becomes
  // the current one; the refused ones on the way are dropped and listed in
  // *dropped. Empty, with the position unchanged, when none is left.
  QString back(const Usable &usable, QStringList *dropped = nullptr);
  QString forward(const Usable &usable, QStringList *dropped = nullptr);

  QString current() const;
  const QStringList &folders() const { return m_folders; }
  int position() const { return m_position; }

private:
  QString step(int direction, const Usable &usable, QStringList *dropped);

  QStringList m_folders;
  int m_position = -1;
  int m_limit;
};
