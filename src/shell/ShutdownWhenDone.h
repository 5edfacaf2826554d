#pragma once

#include "shell/PowerControl.h"

#include <QString>

#include <functional>

struct TOptions;

// What the per-minute check reads and drives in the running program.
class ShutdownWhenDoneHost {
public:
  virtual ~ShutdownWhenDoneHost() = default;
  virtual bool shutdownDown() const = 0; // the Shutdown button
  virtual void releaseShutdown() = 0;
  virtual bool postProcessingIdle() const = 0;
  virtual qint64 queueRemainingBytes() const = 0;
  virtual bool decoderIdle() const = 0;
  virtual bool setupOpen() const = 0; // the options dialog
  virtual void cleanup() = 0;         // the Cleanup button's work
  // The 15-second countdown; answer(true) when the user aborted it. It
  // returns at once and answers later.
  virtual void askCountdown(const QString &caption, const QString &message,
                            const QString &abortText, std::function<void(bool aborted)> answer) = 0;
  // Closes the program through its normal shut-down, after the running
  // timer tick has returned.
  virtual void closeProgram() = 0;
};

// Shutdown when done: once a minute, when the Shutdown button is down and
// all work is finished, the button is released and ShutdownMethod acts
// (0 power off, 1 hibernate, 2 suspend, each after the countdown; 3 close
// the program; any other value nothing). A refusal of the system is logged
// and the program runs on.
class ShutdownWhenDone {
public:
  ShutdownWhenDone(ShutdownWhenDoneHost &host, PowerControl &power, const TOptions &options);

  // The last step of the per-minute tick. newFromFolder: the watched
  // folder's scan of this minute found an NZB file.
  void check(bool newFromFolder);
  // The power control of the next action, also of a countdown already open.
  void setPowerControl(PowerControl &power) { m_power = &power; }

  // Below this many remaining bytes the queue counts as done.
  static constexpr qint64 DoneBelowBytes = 100;

private:
  void power(PowerControl::Action action);

  ShutdownWhenDoneHost &m_host;
  PowerControl *m_power;
  const TOptions &m_options;
};
