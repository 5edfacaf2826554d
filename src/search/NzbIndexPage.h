#pragma once

#include "search/TNZBIndexResult.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Reading NZBIndex's pages by the fixed text markers the service writes.
namespace NzbIndexPage {

struct Parsed {
  bool HasResults = false; // the page holds a result table ("<tbody>")
  int PageCount = 0;
  QList<TNZBIndexResult> Rows;
  QList<bool> Visible;     // per row: passes the filter words
  bool ParseError = false; // a row could not be read; the rows before it stay
};

Parsed parse(const QByteArray &page, const QStringList &filterWords = {}, bool include = true,
             bool caseInsensitive = true);

// One cell of a row; false when it lacks what it must hold.
bool readSubjectCell(const QString &cell, TNZBIndexResult &row);
bool readSizeCell(const QString &cell, TNZBIndexResult &row);
bool readAgeCell(const QString &cell, TNZBIndexResult &row);

// The group list: (name, id) pairs, empty for an answer of 1000 characters
// or less.
QList<QPair<QString, QString>> groups(const QByteArray &page);

inline constexpr int MaxPageCount = 100000;

} // namespace NzbIndexPage
