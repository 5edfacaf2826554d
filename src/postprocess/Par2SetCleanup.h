#pragma once

#include <QList>

class TPar2RowModel;
struct TPar2Row;

// The Cleanup command's PAR2 step: every set row with the finished mark that
// is not already waiting for its removal is marked so (its status becomes
// its complement). Returns the rows marked; each gets a remove command.
// Main thread.
QList<TPar2Row *> MarkFinishedPar2SetsForRemoval(TPar2RowModel &rows);
