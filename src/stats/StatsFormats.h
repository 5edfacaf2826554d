#pragma once

#include "foundation/DisplayFormats.h"

#include <QString>

// "1d 1h 1m 1s": each non-zero part with the loaded language's unit word,
// blank-separated; empty for 0.
QString FormatUptime(qint64 Seconds);

// K in units of 1000 bytes: up to 1000 as "K KB", then MB, GB and TB with
// three decimals and the locale's separators, in the loaded language's units.
QString FormatKBytes(qint64 K, const TFormatSettings &settings = ProgramFormatSettings);
