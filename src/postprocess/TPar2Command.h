#pragma once

class TPar2;
struct TPar2Row;

// One command of the PAR2 list for the post-processing thread.
struct TPar2Command {
  // SetPassword: the set takes the row's archive password (typed in the
  // list), as SetUnrarFolder takes its folder.
  enum : int { Delete = 1, Repair = 2, Unrar = 3, SetUnrarFolder = 4, SetPassword = 5 };
  int Command = 0;
  TPar2 *Par2Set = nullptr; // the row's set
  TPar2Row *Node = nullptr; // the row
};
