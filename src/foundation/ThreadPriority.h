#pragma once

#include <QThread>

// A thread priority setting of the options (DownloadThreadPriority,
// DecodeThreadPriority, Par2ThreadPriority: 0 idle, 1 lowest, 2 lower,
// 3 normal, 4 higher, 5 highest, 6 time critical) as a QThread priority;
// any other value is normal.
QThread::Priority ThreadPriorityFor(int Setting);
