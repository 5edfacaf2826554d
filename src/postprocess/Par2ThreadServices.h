#pragma once

#include <QString>
#include <QThread>

// What the program's start-up and shut-down do with the post-processing
// thread and its state file.

// The thread priority for the setting Par2ThreadPriority (0 idle, 1 lowest,
// 2 lower, 3 normal, 4 higher, 5 highest, 6 time critical; others normal).
QThread::Priority Par2ThreadPriorityFor(int Setting);

// The state file's path in the data folder (with trailing '/').
QString Par2InfoPath(const QString &DataDir);

// At shut-down: with SavePAR2info off the state file goes, so that a later
// start with the setting on finds no stale sets. True when nothing is left
// that should not be.
bool DiscardPar2InfoWhenNotKept(bool SavePAR2info, const QString &DataDir);
