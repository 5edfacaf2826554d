#pragma once

#include <QList>
#include <QString>

// One row of a file-mask setting ("1*.nfo|0*.jpg"): the mask and whether it
// is active.
struct TMaskRow {
  QString Mask;
  bool Active = false;

  bool operator==(const TMaskRow &) const = default;
};

// Splits a mask setting at "|" (empty tokens skipped): a token that begins
// with "1" or "0" is a row of the rest, active for "1"; any other token is an
// inactive row of the whole token.
QList<TMaskRow> ParseMaskList(const QString &setting);
// The setting of the rows: "1" or "0" and the mask, joined with "|".
QString JoinMaskList(const QList<TMaskRow> &rows);
// A mask typed into the list's entry field, trimmed; empty when it cannot be
// stored (nothing left, or a "|", which would split it at the next load).
QString CleanMask(const QString &typed);
