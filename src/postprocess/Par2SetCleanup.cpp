/*
 * Flips the status of each finished, still unmarked row to its complement, so 0 becomes -1 and a
 * second call skips it as negative.
 */
#include "postprocess/Par2SetCleanup.h"

#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"

QList<TPar2Row *> MarkFinishedPar2SetsForRemoval(TPar2RowModel &rows) {
  QList<TPar2Row *> finished;
  for (int i = 0; i < rows.SetRowCount(); ++i) {
    TPar2Row *row = rows.SetRowAt(i);
    if (row != nullptr && row->Finished && row->Status >= 0) {
      row->Status = ~row->Status;
      rows.RowChanged(row);
      finished.append(row);
    }
  }
  return finished;
}
