#pragma once

#include "foundation/ConfigLayout.h"
#include "foundation/Options.h"
#include "foundation/WizardChoices.h"

#include <QString>

class IniFile;
class MaxSpeedLearner;

// Moves the settings record between memory and config.zdk (an INI text in
// the data folder's "misc" folder). The load never fails on content: missing
// keys, a missing or empty file, bad numbers and short schedule rows give the
// defaults. The save reads the file again, replaces the values it writes,
// appends what is missing and keeps every other key, section and line, then
// replaces the file through a temporary file. Main thread only.
class ConfigFile {
public:
  explicit ConfigFile(TOptions &options = Options, MaxSpeedLearner *learner = nullptr);

  // The main window's layout steps, run at their places in the same pass.
  void setLayout(ConfigLayout *layout) { m_layout = layout; }
  // The key file that protects the proxy passwords; by default "secret.key"
  // in the data folder.
  void setSecretKeyFile(const QString &path) { m_keyFile = path; }
  // Where the server wizard's choices go; by default the global WizardChoices.
  void setWizardChoices(TWizardChoices *choices) { m_wizard = choices; }

  // misc/config.zdk in the data folder.
  static QString DefaultFileName();

  // Reads what must be known before a language is applied: Language (default
  // "de"; present but empty stays empty), the eight status-bar panel widths
  // and the main toolbar's button size.
  bool Lang_setting_load(const QString &FileName, QString *error = nullptr);
  // Reads every other key into the record. False only when the file exists
  // but cannot be read; the record then holds the defaults.
  bool CFG_load(const QString &FileName, QString *error = nullptr);
  // The same from the file's text read before.
  void loadFrom(const IniFile &ini);
  // Writes the record (and the layout) into Folder/FileName.
  bool CFG_save(const QString &Folder, const QString &FileName, QString *error = nullptr);

private:
  void saveTo(IniFile &ini);
  QString keyFile() const;

  TOptions &m_options;
  MaxSpeedLearner *m_learner;
  ConfigLayout *m_layout = nullptr;
  TWizardChoices *m_wizard = &WizardChoices;
  QString m_keyFile;
};
