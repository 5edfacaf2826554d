#pragma once

#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchTabControls.h"

#include <QVariant>

#include <functional>
#include <span>

// One column of a search tab's result list: its text, its sort key and
// where its text stands (0: the list's default).
template <typename Record> struct ResultColumn {
  std::function<QVariant(const Record &)> text;
  std::function<QVariant(const Record &)> sortKey;
  int alignment = 0;
};

// The roles every search tab answers alike, from its table of columns: the
// text, the sort key, the subject, the alignment and the row's colours
// (collection: the row counts as a collection). Icons and hints stay with
// the tab; any other role, or a column beyond the table, gives no value.
template <typename Record>
QVariant columnData(const Record &r, std::span<const ResultColumn<Record>> columns, int column,
                    int role, bool collection) {
  const bool known = column >= 0 && std::size_t(column) < columns.size();
  switch (role) {
  case Qt::DisplayRole:
    return known ? columns[std::size_t(column)].text(r) : QVariant(QString());
  case SearchResultModel::SortRole:
    return known ? columns[std::size_t(column)].sortKey(r) : QVariant(0);
  case SearchResultModel::SubjectRole:
    return r.Subject;
  case Qt::TextAlignmentRole:
    return known && columns[std::size_t(column)].alignment != 0
               ? QVariant(columns[std::size_t(column)].alignment)
               : QVariant();
  case Qt::BackgroundRole:
  case Qt::ForegroundRole:
    return SearchTabControls::rowColour(r.Incomplete, collection, role);
  default:
    return {};
  }
}

// The columns the tabs share, for records with the fields named.
namespace ResultColumns {

constexpr int Right = int(Qt::AlignRight | Qt::AlignVCenter);
constexpr int Centre = int(Qt::AlignCenter);

template <typename Record> ResultColumn<Record> subject() {
  return {[](const Record &r) -> QVariant { return r.Subject; },
          [](const Record &r) -> QVariant { return r.Subject; }};
}
template <typename Record> ResultColumn<Record> size() {
  return {[](const Record &r) -> QVariant { return r.SizeText; },
          [](const Record &r) -> QVariant { return double(r.Size); }, Right};
}
template <typename Record> ResultColumn<Record> files() {
  return {[](const Record &r) -> QVariant { return QString::number(r.Files); },
          [](const Record &r) -> QVariant { return r.Files; }, Centre};
}
// The age as the service gives it, sorted by sortKey (the sites count in
// minutes or hours).
template <typename Record>
ResultColumn<Record> age(std::function<QVariant(const Record &)> sortKey) {
  return {[](const Record &r) -> QVariant { return r.AgeText; }, std::move(sortKey), Right};
}
template <typename Record> ResultColumn<Record> poster() {
  return {[](const Record &r) -> QVariant { return r.Poster; },
          [](const Record &r) -> QVariant { return r.Poster; }};
}
template <typename Record> ResultColumn<Record> group() {
  return {[](const Record &r) -> QVariant { return r.Group; },
          [](const Record &r) -> QVariant { return r.Group; }};
}
template <typename Record> ResultColumn<Record> percent(int alignment = Centre) {
  return {[](const Record &r) -> QVariant { return QString::number(double(r.Percent), 'f', 1); },
          [](const Record &r) -> QVariant { return double(r.Percent); }, alignment};
}
// A column that shows only an icon (the NFO's).
template <typename Record> ResultColumn<Record> iconOnly() {
  return {[](const Record &) -> QVariant { return QString(); },
          [](const Record &) -> QVariant { return 0; }, Centre};
}

} // namespace ResultColumns
