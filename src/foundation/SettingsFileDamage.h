#pragma once

#include <QString>

// What a damaged settings file gave at the start.
struct TSettingsDamage {
  QString Damage;       // why the file is damaged; empty: it is whole
  QString KeptAs;       // where the damaged file was kept; empty: it could not be
  QString NotKept;      // why it could not be kept
  int SettingsRead = 0; // the settings lines the file still holds
  bool damaged() const { return !Damage.isEmpty(); }
};

// Checks a settings file (INI text) before it is read. A file the program
// wrote holds only section lines, "key=value" lines, comments and blank
// lines, and no control characters but tabs (a value that holds one is
// written escaped): anything else is damage - bytes of another file, a
// stretch of zeros after a crash. A damaged file is kept as ".bad" and
// replaced by its readable lines, so every setting it still holds is read
// and kept, and the damage never comes back with the next save. A missing
// or whole file is left as it is.
TSettingsDamage KeepDamagedSettingsFile(const QString &path);
