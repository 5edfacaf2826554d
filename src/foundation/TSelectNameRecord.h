#pragma once

#include <QString>

#include <array>

// The result of the naming step: what a collection is queued with.
struct TSelectNameRecord {
  // Indexes into Flags.
  enum FlagIndex {
    FlagUnpack = 0,
    FlagSeparateUnrarDir = 1,
    FlagGroupFolder = 2,
    FlagNameFolder = 3
  };

  bool Accepted = false; // the dialog was confirmed (set only by the dialogs)
  QString Name;
  QString DownloadDir; // may end in "/$GROUP"
  // Byte 0 unpack after download, 1 separate unrar folder, 2 group folder,
  // 3 name folder (each 0 or 1).
  std::array<quint8, 4> Flags{};
  QString UnrarDir; // may end in "/$GROUP"
  QString Extra;    // archive password from the dialog; empty from the automatic step

  bool Unrar() const { return Flags[FlagUnpack] != 0; }
};
