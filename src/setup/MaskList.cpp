/*
 * Turns a file-mask setting into rows and back; "|" separates the masks, so CleanMask answers a
 * typed mask that holds one with an empty text.
 */
#include "setup/MaskList.h"

#include <QStringList>

QList<TMaskRow> ParseMaskList(const QString &setting) {
  QList<TMaskRow> rows;
  for (const QString &token : setting.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    if (token.startsWith(QLatin1Char('1')) || token.startsWith(QLatin1Char('0'))) {
      // "1*.nfo" becomes the active mask "*.nfo"; a bare "1" becomes an active row with an empty
      // mask.
      rows.append({token.mid(1), token.startsWith(QLatin1Char('1'))});
    } else {
      rows.append({token, false});
    }
  }
  return rows;
}

QString JoinMaskList(const QList<TMaskRow> &rows) {
  QStringList tokens;
  for (const TMaskRow &row : rows) {
    tokens.append((row.Active ? QStringLiteral("1") : QStringLiteral("0")) + row.Mask);
  }
  return tokens.join(QLatin1Char('|'));
}

QString CleanMask(const QString &typed) {
  const QString mask = typed.trimmed();
  return mask.contains(QLatin1Char('|')) ? QString() : mask;
}
