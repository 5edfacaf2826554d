#pragma once

#include "postprocess/FolderMove.h"

#include <memory>

class TPar2;
struct TPar2Row;

// One command of the PAR2 list for the post-processing thread.
struct TPar2Command {
  // SetPassword: the set takes the row's archive password (typed in the
  // list), as SetUnrarFolder takes its folder.
  // MoveFolder (from the queue, not the list): a collection's folder takes
  // its new name between two jobs, see FolderMove.
  // TakeUpSteps (from the start-up, once the saved queue is in): the sets of
  // the state file that were waiting for further volumes resume them again.
  enum : int {
    Delete = 1,
    Repair = 2,
    Unrar = 3,
    SetUnrarFolder = 4,
    SetPassword = 5,
    MoveFolder = 6,
    TakeUpSteps = 7
  };
  int Command = 0;
  TPar2 *Par2Set = nullptr; // the row's set
  TPar2Row *Node = nullptr; // the row
  std::shared_ptr<TFolderMove> FolderMove;
};
