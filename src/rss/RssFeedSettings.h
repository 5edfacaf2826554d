#pragma once

#include <array>

// The display state of a feed tab as the table main keeps it. The defaults
// are those of a feed the setup dialog adds.
struct RssFeedSettings {
  int TimerInterval = 1; // index into the interval list
  bool FiltersVisible = true;
  int FiltersWidth = 200;
  bool StateFirst = false;
  bool StatePaused = false;
  bool StateRlsName = false;
  int Tb1Left = 2;
  int Tb1Top = 11;
  int Tb2Left = 32;
  int Tb2Top = 11;
  int Tb2FilterWidth = 100;
  std::array<bool, 3> ColVisible{true, true, true}; // Name, Date, Description
  std::array<int, 3> ColWidth{200, 100, 100};
  std::array<int, 3> ColIndex{0, 1, 2};
  int RecycleDays = 7;
};
