/*
 * Maps a number to a QThread priority; 3 has no case of its own and shares the default with
 * negative and too large values.
 */
#include "foundation/ThreadPriority.h"

QThread::Priority ThreadPriorityFor(int Setting) {
  switch (Setting) {
  case 0:
    return QThread::IdlePriority;
  case 1:
    return QThread::LowestPriority;
  case 2:
    return QThread::LowPriority;
  case 4:
    return QThread::HighPriority;
  case 5:
    return QThread::HighestPriority;
  case 6:
    return QThread::TimeCriticalPriority;
  default:
    return QThread::NormalPriority;
  }
}
