#pragma once

#include <QString>

#include <functional>

// Powers the machine off, hibernates it or suspends it. The program holds
// one; tests replace it (none of them may reach the machine's own).
class PowerControl {
public:
  enum class Action { PowerOff, Hibernate, Suspend };
  // The answer: empty when the system agreed, else why it refused or could
  // not be asked.
  using Answer = std::function<void(const QString &error)>;
  virtual ~PowerControl() = default;
  // Returns at once; answered from the event loop (or at once when the
  // system cannot be asked at all).
  virtual void request(Action action, Answer answer) = 0;
};
