#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// The file operations of the queue save. Every file is written to a
// temporary name in its folder, synced and then renamed over the old one, so
// a crash leaves the old or the new file, never neither.
//
// For tests a step budget can be set: each write of a block, each sync,
// rename, link and removal is one step, and when the budget runs out the
// operation stops half-way and every later one does nothing, as if the
// process had died at that point.
class QueueDisk {
public:
  // The most files writeFilesAtomically takes at once (each holds a file
  // descriptor until it is renamed).
  static constexpr size_t MaxBatch = 64;

  // Writes `data` to a temporary file, syncs it and renames it over `path`.
  bool writeFileAtomically(const QString &path, const QByteArray &data);
  // The same for up to MaxBatch files of one folder, synced together: all are written
  // first, their data is then synced at once (the file system commits the
  // syncs of one batch together, where one after another each waits for its
  // own commit), then each is renamed into place and the folder synced once.
  // One result per file; a failed file leaves its old version in place.
  std::vector<bool> writeFilesAtomically(const std::vector<std::pair<QString, QByteArray>> &files);
  // Makes `to` a second name of `from` (a copy where links are refused);
  // an existing `to` is replaced.
  bool keepCopy(const QString &from, const QString &to);
  bool rename(const QString &from, const QString &to);
  bool remove(const QString &path);

  void setStepBudget(qint64 steps) { m_budget = steps; }
  bool crashed() const { return m_crashed; }
  // Why the last write that failed failed (the system's words); empty when
  // none failed. Read once the save is over.
  QString lastError() const { return m_lastError; }

private:
  bool step();

  qint64 m_budget = -1; // -1: unlimited
  bool m_crashed = false;
  QString m_lastError;
};
