#pragma once

#include <QString>
#include <QStringList>

// The words of a filter box: split at blanks, empty words dropped.
inline QStringList FilterWords(const QString &text) {
  return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
