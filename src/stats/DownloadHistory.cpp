/*
 * Runs each request of the history list as one SQL statement on a connection that lives only for
 * the call. Counting and paging build their search condition with the same pattern, so the count
 * fits the rows that the pages deliver.
 */
#include "stats/DownloadHistory.h"

#include "stats/LocalClockDates.h"
#include "stats/SqliteDatabase.h"

namespace {

using OpenMode = SqliteDatabase::OpenMode;

// "abc" becomes "%abc%"; an empty text becomes "%%", which matches every name that is not NULL.
QString pattern(const QString &search) {
  return QLatin1Char('%') + search + QLatin1Char('%');
}

} // namespace

int DownloadHistory::resPerPage() const {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  SqliteStatement conf = db.prepare(QStringLiteral("SELECT res_per_page FROM conf;"));
  const qint64 value = conf.step() ? conf.columnInt64(0) : 0;
  // A value outside 1 to 100000 gives the default: 0 and 250000 both lead to 50, so callers may
  // divide by the result.
  return value >= 1 && value <= 100000 ? int(value) : DefaultResPerPage;
}

qint64 DownloadHistory::count(const std::optional<QString> &search) const {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  if (!search) {
    SqliteStatement all = db.prepare(QStringLiteral("SELECT COUNT(*) FROM history;"));
    return all.step() ? all.columnInt64(0) : 0;
  }
  SqliteStatement found =
      db.prepare(QStringLiteral("SELECT COUNT(name) FROM history WHERE name LIKE ?;"));
  found.bind(1, pattern(*search));
  return found.step() ? found.columnInt64(0) : 0;
}

QVector<THistoryNodeData> DownloadHistory::page(qint64 offset, int rows,
                                                const std::optional<QString> &search) const {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  const bool all = !search;
  SqliteStatement select =
      db.prepare(all ? QStringLiteral("SELECT name,date FROM history ORDER by Id DESC LIMIT ?,?;")
                     : QStringLiteral("SELECT name,date FROM history WHERE name LIKE ? ORDER by "
                                      "Id DESC LIMIT ?,?;"));
  // The search text, when there is one, takes parameter 1 and moves offset and row count from 1
  // and 2 to 2 and 3.
  const int first = all ? 1 : 2;
  if (!all) {
    select.bind(1, pattern(*search));
  }
  // In "LIMIT ?,?" the offset comes first; a negative one is raised to 0, on which HistoryPager
  // relies.
  select.bind(first, qMax<qint64>(0, offset)).bind(first + 1, qint64(rows));
  QVector<THistoryNodeData> result;
  while (select.step()) {
    result.append({select.columnText(0), localclock::toDateTime(select.columnInt64(1))});
  }
  return result;
}

void DownloadHistory::clear() {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  db.exec(QStringLiteral("DELETE FROM history;"));
}

// Deleting rows leaves the file at its size; VACUUM rebuilds it without the free pages.
void DownloadHistory::compact() {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  db.exec(QStringLiteral("VACUUM;"));
}
