#pragma once

#include <QByteArray>
#include <QtGlobal>

// par2 is built with OpenMP, whose threads spin while they wait for work.
// Beside many other tests on a busy machine, one par2 create of a small set
// then takes 20 to 30 s instead of a tenth of a second, and the fixtures'
// and the program's par2 runs outlast the tests' limits. Letting those
// threads sleep while they wait takes nothing from a quiet machine. A
// policy the caller chose stays.
inline void letOpenMpThreadsSleepWhileTheyWait() {
  if (qEnvironmentVariableIsEmpty("OMP_WAIT_POLICY")) {
    qputenv("OMP_WAIT_POLICY", QByteArrayLiteral("PASSIVE"));
  }
}
