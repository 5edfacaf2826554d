#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread (through a
// self-pipe, so nothing but write() runs in the signal handler). One per
// process.
class UnixSignalWatcher : public QObject {
  Q_OBJECT
public:
  explicit UnixSignalWatcher(QObject *parent = nullptr);
  ~UnixSignalWatcher() override;

signals:
  void terminationRequested(int signalNumber);

private:
  void readSignal();
  QSocketNotifier *m_notifier = nullptr;
};
