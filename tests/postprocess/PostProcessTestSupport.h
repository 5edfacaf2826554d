/*
 * Lets tests observe repair and extraction without a real desktop. Two recorders implement the
 * interfaces the code under test reports to and store what they are told in public members, which
 * a test compares afterwards. Some members keep a history of calls, others just a count or the
 * latest value. The free functions hash a result file and create small scripts that stand in for
 * external programs.
 */
#pragma once

#include "postprocess/PostProcessHooks.h"
#include "postprocess/PostProcessIndication.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// Records what a repair or an extraction reports.
class RecordingHooks : public PostProcessHooks {
public:
  void Log(bool, const QString &text, quint8 level) override {
    std::lock_guard lock(m_lock);
    lines << text;
    // An entry of level 2 lands in both lists, so errors is a subset of lines.
    if (level == 2) {
      errors << text;
    }
  }
  void ReportProgress(int code, int percent) override {
    std::lock_guard lock(m_lock);
    progress << qMakePair(code, percent);
  }
  // The states accumulate in order, while the finished flag and the destination are overwritten by
  // each report.
  void ReportUnrarState(int state, bool finished, const QString &destination) override {
    unrarStates << state;
    lastFinished = finished;
    lastDestination = destination;
  }
  void PauseDownloads() override { ++pauses; }
  void RestoreDownloads() override { ++restores; }
  // Repairing and unpacking share this counter, so it cannot tell which of the two was shown.
  void ShowRepairing() override { ++busy; }
  void ShowUnraring() override { ++busy; }
  void ShowIdle() override { ++idle; }
  bool StopRequested() const override { return stop; }

  // Matches a whole logged entry, not a part of one.
  bool logged(const QString &text) const {
    std::lock_guard lock(m_lock);
    return lines.contains(text);
  }

  QStringList lines;
  QStringList errors;
  QList<QPair<int, int>> progress;
  QList<int> unrarStates;
  bool lastFinished = false;
  QString lastDestination;
  int pauses = 0;
  int restores = 0;
  int busy = 0;
  int idle = 0;
  // Atomic, so a test can request the stop from another thread while the work polls
  // StopRequested().
  std::atomic<bool> stop{false};

private:
  // Mutable so that the const logged() can lock it.
  mutable std::mutex m_lock;
};

// Records what post-processing shows on the desktop.
struct RecordingDesktop : IPostProcessDesktop {
  void SetTrayIconList(const QString &Name) override { tray = Name; }
  void SetApplicationIcon(const QString &Name) override { app = Name; }
  void SetTaskbarProgress(Progress State, int Position) override {
    progress = State;
    position = Position;
  }
  void SetOverlayIcon(int Index) override { overlay = Index; }
  // Writes the same field as SetTaskbarProgress(), so position holds whichever call came last.
  void SetTaskbarProgressPosition(int Percent) override { position = Percent; }
  bool PauseButtonDown() const override { return down; }
  void SetPauseButtonDown(bool Down) override { down = Down; }
  // "title|text|folder" per balloon.
  void ShowTrayBalloon(const QString &Title, const QString &Text, const QString &Folder) override {
    balloons << Title + '|' + Text + '|' + Folder;
  }
  QString tray, app = QStringLiteral("program");
  Progress progress = Progress::Hidden;
  int position = -1, overlay = -2;
  bool down = false;
  QStringList balloons;
};

inline QByteArray fileMd5(const QString &path) {
  QFile f(path);
  // An unreadable file yields an empty array, which never equals a 32-digit digest, so a
  // comparison with one fails.
  if (!f.open(QIODevice::ReadOnly)) {
    return {};
  }
  QCryptographicHash h(QCryptographicHash::Md5);
  h.addData(&f);
  return h.result().toHex();
}

// An executable shell script at path.
inline bool writeScript(const QString &path, const QByteArray &body) {
  if (!writeFileBytes(path, "#!/bin/sh\n" + body)) {
    return false;
  }
  // Adds to the permissions the file already has; without the execute bit the script could not be
  // started as a program.
  return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ReadOwner);
}
