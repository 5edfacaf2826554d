/*
 * Implements the Clock that system() returns, with the steady clock for intervals and Qt's local
 * time for dates.
 */
#include "foundation/Clock.h"

#include <chrono>

namespace {

class SystemClock final : public Clock {
public:
  qint64 monotonicMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

const Clock &Clock::system() {
  // Built once on the first call, even if several threads arrive together.
  static const SystemClock clock;
  return clock;
}
