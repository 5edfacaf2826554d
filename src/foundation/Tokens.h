#pragma once

#include <QString>
#include <QStringList>

// Adds every non-empty token of S, in order.
void SplitToStrings(const QString &S, QChar Delim, QStringList &Strings);
