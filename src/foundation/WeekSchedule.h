#pragma once

#include <QtGlobal>

#include <array>

// The scheduler's level for each hour of the week, Monday first (index 0) to
// Sunday (index 6), hours 0 to 23: 0 disconnected, 1 to 10 connected with that
// speed level.
using TWeekSchedule = std::array<std::array<quint8, 24>, 7>;

constexpr TWeekSchedule defaultWeekSchedule() {
  TWeekSchedule schedule{};
  for (auto &day : schedule) {
    day.fill(10);
  }
  return schedule;
}
