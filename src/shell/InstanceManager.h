#pragma once

#include "shell/HeldLockFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LocalFrameServer;

// One running program per user (per instance name). The first start takes
// the instance lock and listens on the instance socket; a later start hands
// its command line over as "<program path>|<argument>|..." and ends. A lock
// left by a killed program is taken over (the lock file names a dead
// process). Texts that arrive before a receiver is bound are kept for it.
class InstanceManager : public QObject {
  Q_OBJECT
public:
  enum class Claim {
    First,      // this start is the running program
    HandedOver, // the running program took the command line: end now
    Failed      // another start holds the lock but took nothing: end now
  };

  // Longest hand-over text; a longer one is refused on both sides.
  static constexpr qint64 MaxHandOverBytes = 64 * 1024;

  // instance: DesktopEndpoints::instanceName; folder: DesktopEndpoints::folder.
  InstanceManager(QString folder, QString instance, QObject *parent = nullptr);
  ~InstanceManager() override;

  // arguments: the program path first. Waits at most waitMs for the lock
  // or the running program's answer. *message: why a start ends (Failed),
  // or a note (First without protection when the folder was unusable).
  Claim claim(const QStringList &arguments, QString *message, int waitMs = 5000);

  // The hook the received texts go to, in order (pending ones at once).
  void setReceiver(std::function<void(const QString &)> receiver);
  QString InstanceReceivedText; // the text last received

  // "<program path>|<argument>|..." (no quoting).
  static QString handOverText(const QStringList &arguments);

private:
  qint32 receive(const QByteArray &bytes);

  QString m_folder;
  QString m_instance;
  std::unique_ptr<HeldLockFile> m_lock;
  LocalFrameServer *m_server = nullptr;
  std::function<void(const QString &)> m_receiver;
  QStringList m_pending;
};
