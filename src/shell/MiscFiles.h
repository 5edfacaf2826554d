#pragma once

#include "foundation/AppPaths.h"

#include <QString>

// The data folder's "misc" folder, which holds the settings and the lists.
inline QString miscFolder() {
  return DataDir + QStringLiteral("misc");
}
inline QString miscFile(const QString &name) {
  return miscFolder() + QLatin1Char('/') + name;
}
