#pragma once

#include <QString>

struct TOptions;

// The settings the decoder thread copies before each job.
struct TDecoderSettings {
  bool CorrectPartOffset = false;
  bool LowercaseOKfile = false;
  bool Uppercasebrokenfile = false;
  int SleepLines = 4000; // DecoderSleepCycleLines
  int SleepMs = 0;       // DecoderSleepCycle
  // The secondary folders, for a destination that cannot be created: the
  // settings' download folder, else "download" in the data folder, else the
  // data folder.
  QString DownloadDir;
  QString DataDir;

  // Copies the fields from the settings record (main thread); DataDir stays
  // empty, it is the program's, not a setting.
  static TDecoderSettings fromOptions(const TOptions &options);
};
