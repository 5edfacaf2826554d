#include "foundation/Log.h"

#include <QDateTime>

#include <cstdio>

// Placeholder until the shared log queue lands: entries go to stderr.
void transmitmsg(bool Detail, const QString &Text, quint8 Level) {
  if (Text.isEmpty()) {
    return;
  }
  logWithTag(QStringLiteral("Main"), Detail, Text, Level);
}

void logWithTag(const QString &tag, bool Detail, const QString &Text, quint8 Level) {
  Q_UNUSED(Detail);
  Q_UNUSED(Level);
  const QString line = QStringLiteral("[%1] [%2] %3")
                           .arg(QDateTime::currentDateTime().toString(Qt::ISODate), tag, Text);
  std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}
