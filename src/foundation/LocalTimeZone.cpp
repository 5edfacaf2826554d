#include "foundation/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>

void pinLocalTimeZone() {
  // The same zone the C library takes without TZ; with TZ set it keeps the
  // zone it read while the text stays the same.
  if (std::getenv("TZ") == nullptr) {
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
  }
}
