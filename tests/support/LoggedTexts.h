#pragma once

#include "foundation/Log.h"

#include <QString>
#include <QStringList>

// The texts logged since the log queue was last emptied, one a line; empties it.
inline QString takeLogged() {
  QStringList texts;
  for (const auto &node : LogQueue.takeAll()) {
    texts << node->Text;
  }
  return texts.join('\n');
}
