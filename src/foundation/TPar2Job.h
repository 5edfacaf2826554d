#pragma once

#include <QString>

#include <array>
#include <optional>

// One file for the post-processing thread to verify. The download engine
// queues one for each decoded file, the PAR2 list for each file dropped on it
// or imported, the thread itself for files it checks again. The record lives
// below both the engine and post-processing, since the engine queues it.
struct TPar2Job {
  enum Kinds : quint8 {
    NewFile = 0,    // a file new to the sets
    CheckAgain = 1, // a file of the set whose id is CollectionId, checked again
  };
  // Unpack: extract, do not, or leave the set row's own choice.
  enum UnpackChoices : quint8 { DoNotUnpack = 0, DoUnpack = 1, KeepRowChoice = 2 };

  QString FilePath;                 // empty in a job queued again for the end of its collection
  std::array<quint8, 16> FileMD5{}; // all zero when the producer has no digest
  // The collection's id; for a check job the set id as 32 lower-case hex digits.
  QString CollectionId;
  bool LastOfCollection = false; // nothing of the collection is left to fetch
  quint8 Kind = NewFile;
  quint8 Unpack = DoNotUnpack; // UnpackChoices; any other value keeps the row's choice too
  QString CollectionName;
  QString Password; // archive password
  QString UnrarDir; // extraction folder
  // 0 as the setting DeleteUnraredFiles, 1 delete archives after extraction,
  // 2 keep them.
  quint8 DeleteArchives = 0;
  QString ExecuteCommand;       // run after processing
  bool NoPar2Index = false;     // a ".sfv" file may become a set
  std::optional<quint32> CRC32; // the file's CRC-32, when the producer has one
  bool RefundEligible = false;  // the collection's refund mark
  qint64 ReceivedBytes = 0;     // the collection's received bytes
};
