/*
 * Carries signals from the handler into the Qt event loop: onSignal writes the signal number as
 * one byte to a pipe, the notifier wakes on its read end, and readSignal emits
 * terminationRequested for each byte. The pipe is file-wide because a signal handler is given no
 * object.
 */
#include "shell/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// The hang-up of the terminal or the session leader ends the program like a
// termination; a start that was told to ignore it (nohup) goes on ignoring it.
bool hangUpIgnored = false;

void onSignal(int number) {
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject *parent) : QObject(parent) {
  // Non-blocking, so that the read loop ends at an empty pipe and the handler cannot hang on a
  // full one.
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;
  }
  m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignal);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls that can be restarted go on instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  struct sigaction previous {};
  sigaction(SIGHUP, nullptr, &previous);
  hangUpIgnored = previous.sa_handler == SIG_IGN;
  if (!hangUpIgnored) {
    sigaction(SIGHUP, &action, nullptr);
  }
}

UnixSignalWatcher::~UnixSignalWatcher() {
  struct sigaction action {};
  // The handlers go before the pipe is closed, so no later signal writes to a closed descriptor.
  action.sa_handler = SIG_DFL;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  if (!hangUpIgnored) {
    sigaction(SIGHUP, &action, nullptr);
  }
  if (signalPipe[0] >= 0) {
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
  }
}

void UnixSignalWatcher::readSignal() {
  unsigned char byte = 0;
  while (::read(signalPipe[0], &byte, 1) == 1) {
    emit terminationRequested(byte);
  }
}
