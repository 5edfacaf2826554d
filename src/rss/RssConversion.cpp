#include "rss/RssConversion.h"

#include "foundation/FileOps.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtils.h"
#include "rss/RssDatabase.h"
#include "stats/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

struct Favourite {
  QString Name;
  QString Url;
};

QList<Favourite> favourites(const IniFile &config) {
  const QString text =
      config.readString(QStringLiteral("RSS"), QStringLiteral("Favorites"),
                        DefaultRssFeedName + QStringLiteral("!#!") + DefaultRssFeedUrl);
  QList<Favourite> list;
  for (const QString &entry : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    const qsizetype sep = entry.indexOf(QStringLiteral("!#!"));
    list << (sep >= 0 ? Favourite{entry.left(sep), entry.mid(sep + 3)} : Favourite{entry, entry});
  }
  return list;
}

// The records of rsstree.zdk. Every length is checked against what is left of
// the file before anything is read, so a damaged file fails the conversion
// instead of allocating.
class TreeReader {
public:
  explicit TreeReader(QByteArray data) : m_data(std::move(data)) {}

  bool atEnd() const { return m_pos >= m_data.size(); }
  void skip(qsizetype n) { need(n), m_pos += n; }
  qint32 int32() {
    need(4);
    const qint32 v = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return v;
  }
  QString string() {
    const qint32 n = int32();
    if (n < 0) {
      throw SqliteError(QStringLiteral("rsstree.zdk: negative length"));
    }
    need(n);
    const QByteArray bytes = m_data.mid(m_pos, n);
    m_pos += n;
    return decodeUtf8OrLatin1(bytes);
  }
  double float64() {
    need(8);
    const quint64 bits = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
    m_pos += 8;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  quint8 byte() {
    need(1);
    return quint8(m_data.at(m_pos++));
  }

private:
  void need(qsizetype n) const {
    if (n > m_data.size() - m_pos) {
      throw SqliteError(QStringLiteral("rsstree.zdk: record cut off"));
    }
  }

  QByteArray m_data;
  qsizetype m_pos = 0;
};

// Days since 1899-12-30 on the local clock to local-clock Unix seconds.
qint64 storedDateOf(double days) {
  if (!std::isfinite(days) || std::fabs(days) > 3.0e6) {
    throw SqliteError(QStringLiteral("rsstree.zdk: date out of range"));
  }
  return qint64(std::llround((days - 25569.0) * 86400.0));
}

QString crlfLines(const QStringList &lines) {
  QString text;
  for (const QString &line : lines) {
    text += line + QStringLiteral("\r\n");
  }
  return text;
}

void convert(SqliteDatabase &db, const QString &misc) {
  IniFile config;
  QString iniError;
  if (!config.load(misc + QStringLiteral("/config.zdk"), &iniError)) {
    throw SqliteError(iniError);
  }
  QStringList filterLines;
  QFile filters(misc + QStringLiteral("/rssfilters.zdk"));
  if (filters.exists()) {
    if (!filters.open(QIODevice::ReadOnly)) {
      throw SqliteError(filters.errorString());
    }
    filterLines =
        decodeUtf8OrLatin1(filters.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")));
    if (!filterLines.isEmpty() && filterLines.constLast().isEmpty()) {
      filterLines.removeLast();
    }
  }

  const QString rss = QStringLiteral("RSS");
  const QString rssTree = QStringLiteral("RSS tree");
  const QString selected = config.readString(rss, QStringLiteral("URL"), DefaultRssFeedName);
  const QList<Favourite> feeds = favourites(config);
  qint64 selectedId = -1;
  for (qsizetype i = 0; i < feeds.size(); ++i) {
    if (feeds[i].Name == selected) {
      selectedId = i + 1;
    }
  }

  RssDatabase::createSchema(db);
  const auto col = [&](const char *key, int def) {
    return qint64(config.readInteger(rssTree, QString::fromLatin1(key), def));
  };
  const auto colVisible = [&](const char *key) {
    return qint64(config.readBool(rssTree, QString::fromLatin1(key), true) ? 1 : 0);
  };
  for (qsizetype i = 0; i < feeds.size(); ++i) {
    const qint64 id = i + 1;
    SqliteStatement q = db.prepare(QStringLiteral(
        "INSERT INTO main (Id, sortIndex, Name,  enabled, AutoTimer, timer_interval, "
        "FiltersVisible, FiltersWidth, state_first, state_paused, state_rlsname, tb1_left, "
        "tb1_top, tb2_left, tb2_top, tb2_filter_width, col1_visible, col2_visible, col3_visible, "
        "col1_width, col2_width, col3_width, col1_index, col2_index, col3_index, "
        "recycle_items_days) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?);"));
    q.bind(1, id).bind(2, id).bind(3, feeds[i].Name);
    const qint64 rest[] = {
        id == selectedId ? 1 : 0,
        config.readBool(QStringLiteral("Startup"), QStringLiteral("RSSTimer"), false) ? 1 : 0,
        config.readInteger(rss, QStringLiteral("Timermin"), 0),
        1,
        config.readInteger(QStringLiteral("UIMisc"), QStringLiteral("RSSFiltersMemoWidth"), 200),
        config.readBool(rss, QStringLiteral("FirstinQueue"), false) ? 1 : 0,
        config.readBool(rss, QStringLiteral("Paused"), false) ? 1 : 0,
        config.readBool(rss, QStringLiteral("RlsName"), false) ? 1 : 0,
        2,
        11,
        32,
        11,
        config.readInteger(QStringLiteral("RSSTB"), QStringLiteral("RSSTB3FilterWidth"), 100),
        colVisible("Column0Visible"),
        colVisible("Column2Visible"),
        colVisible("Column1Visible"),
        col("Column0Width", 200),
        col("Column2Width", 50),
        col("Column1Width", 500),
        col("Column0Position", 0),
        col("Column2Position", 1),
        col("Column1Position", 2),
        7};
    int n = 4;
    for (qint64 v : rest) {
      q.bind(n++, v);
    }
    q.step();
    db.prepare(
          QStringLiteral("INSERT INTO urls (Id, main_id, sortIndex, Url) VALUES (?, ?, ?, ?);"))
        .bind(1, id)
        .bind(2, id)
        .bind(3, id)
        .bind(4, feeds[i].Url)
        .step();
    db.prepare(QStringLiteral("INSERT INTO filters (Id, main_id, filter) VALUES (?, ?, ?);"))
        .bind(1, id)
        .bind(2, id)
        .bind(3, id == selectedId ? crlfLines(filterLines) : QStringLiteral(";empty\r\n"))
        .step();
  }

  QFile tree(misc + QStringLiteral("/rsstree.zdk"));
  if (selectedId < 0 || !tree.exists()) {
    return;
  }
  if (!tree.open(QIODevice::ReadOnly)) {
    throw SqliteError(tree.errorString());
  }
  const QByteArray bytes = tree.readAll();
  TreeReader in(bytes);
  // An empty file holds no items; one of 1 to 3 bytes fails at its first
  // record, which it cannot hold.
  if (bytes.size() > 3) {
    in.skip(4);
  }
  for (qint64 itemId = 1; !in.atEnd(); ++itemId) {
    const QString name = in.string();
    const QString description = in.string();
    const qint64 date = storedDateOf(in.float64());
    const QString link = in.string();
    const bool accepted = in.byte() != 0;
    const bool denied = in.byte() != 0;
    db.prepare(QStringLiteral("INSERT INTO items (Id, main_id, name, date, description, link, "
                              "cookie, row_state) VALUES (?, ?, ?, ?, ?, ?, ?, ?);"))
        .bind(1, itemId)
        .bind(2, selectedId)
        .bind(3, name)
        .bind(4, date)
        .bind(5, description)
        .bind(6, link)
        .bind(7, QString())
        .bind(8, qint64(accepted ? 2
                        : denied ? 1
                                 : 0))
        .step();
  }
}

// Builds rssdb.zdk under a temporary name, filled in one transaction, and
// puts it in place only after the commit.
bool buildDatabase(const QString &miscFolder, const std::function<void(SqliteDatabase &)> &fill,
                   QString *error) {
  const QString target = QDir(miscFolder).filePath(RssDatabase::fileName());
  const QString temp = target + QStringLiteral(".new");
  QFile::remove(temp);
  try {
    {
      // Made for the owner alone before SQLite fills it: it keeps the
      // feeds' cookies (and SQLite gives its journals the same mode).
      QFile file(temp);
      if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly) ||
          !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        throw SqliteError(temp + QStringLiteral(": ") + file.errorString());
      }
      file.close();
      SqliteDatabase db(temp, SqliteDatabase::OpenMode::CreateIfMissing);
      db.begin();
      try {
        fill(db);
        db.commit();
      } catch (...) {
        db.rollback();
        throw;
      }
    }
    QString renameError;
    if (!renameNoReplace(temp, target, &renameError)) {
      throw SqliteError(renameError);
    }
  } catch (const SqliteError &e) {
    QFile::remove(temp);
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    return false;
  }
  return true;
}

} // namespace

bool CreateRSSDatabase(const QString &miscFolder, QString *error) {
  return buildDatabase(
      miscFolder, [&miscFolder](SqliteDatabase &db) { convert(db, miscFolder); }, error);
}

bool CreateEmptyRSSDatabase(const QString &miscFolder, QString *error) {
  return buildDatabase(
      miscFolder, [](SqliteDatabase &db) { RssDatabase::createSchema(db); }, error);
}
