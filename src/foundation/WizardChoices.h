#pragma once

#include <QtGlobal>

// The server wizard's remembered choices, kept in [Connection] of config.zdk
// under the keys of the same names. The wizard sets them when it runs.
struct TWizardChoices {
  bool Wiz_SSL = false;    // TLS connection
  bool Wiz_KabelD = false; // cable-provider option
  quint8 Wiz_DataRate = 0; // speed class: 0 slow, 1 normal, 2 fast

  bool operator==(const TWizardChoices &) const = default;
};

// The main window's one instance, filled by ConfigFile::CFG_load.
extern TWizardChoices WizardChoices;
