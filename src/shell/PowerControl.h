#pragma once

#include <QString>

// Powers the machine off, hibernates it or suspends it. The program holds
// one; tests replace it (none of them may reach the machine's own).
class PowerControl {
public:
  enum class Action { PowerOff, Hibernate, Suspend };
  virtual ~PowerControl() = default;
  // False, with *error, when the system refused or could not be asked.
  virtual bool request(Action action, QString *error) = 0;
};
