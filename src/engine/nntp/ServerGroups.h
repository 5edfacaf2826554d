#pragma once

#include <QtGlobal>

#include <algorithm>

// Server groups as the engine tells them apart: by their index in the server
// list (from 0), each one bit of a set (groups past the 64th share the last).
using ServerGroupSet = quint64;

inline ServerGroupSet ServerGroupBit(int group) {
  return group < 0 ? 0 : ServerGroupSet(1) << std::min(group, 63);
}

// Who asks the hand-out for a segment: the server group of the asking worker
// (-1: no group, any segment will do) and the groups that have workers now. A
// part that failed on the asking worker's group is left to the other groups
// while one of them may still try it.
struct SegmentAsker {
  int Group = -1;
  ServerGroupSet ActiveGroups = 0;
};
