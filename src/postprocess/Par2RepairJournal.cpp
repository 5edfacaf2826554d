/*
 * Stores the unfinished repairs in one file that is rewritten as a whole at each change. Add and
 * Remove load the list through Entries, alter it in memory and hand it to save; the object caches
 * nothing, so the file is the only state. Both formats are read but only the newer is written,
 * which converts an older file at its next change.
 */
#include "postprocess/Par2RepairJournal.h"

#include "foundation/AtomicFileWriter.h"
#include "postprocess/Par2StateFile.h"

#include <QFile>

namespace {

// ZPR1 entries end with the set's file names; ZPR2 ones add the extra files.
const QByteArray JournalMagicWithoutExtras = QByteArrayLiteral("ZPR1");
const QByteArray JournalMagic = QByteArrayLiteral("ZPR2");
constexpr qint64 MaxJournalBytes = 16 * 1024 * 1024;

} // namespace

Par2RepairJournal::Par2RepairJournal(const QString &DataDir)
    : m_path(DataDir + QStringLiteral("misc/par2repairs.zdk")) {}

QList<Par2RepairJournal::Entry> Par2RepairJournal::Entries() const {
  QList<Entry> out;
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > MaxJournalBytes) {
    return out;
  }
  const QByteArray bytes = file.readAll();
  const bool withExtras = bytes.startsWith(JournalMagic);
  if (!withExtras && !bytes.startsWith(JournalMagicWithoutExtras)) {
    return out;
  }
  TStateReader in(bytes.constData(), bytes.size());
  // Both magics are four bytes long, so one seek fits either.
  in.seek(JournalMagic.size());
  while (in.ok() && !in.atEnd()) {
    Entry e;
    e.SetPath = in.string();
    e.IndexFileName = in.string();
    const qint32 n = in.count(4);
    for (qint32 i = 0; i < n && in.ok(); ++i) {
      e.FileNames << in.string();
    }
    // An entry of the older format has no second count; reading one would take the next entry's
    // path length for it.
    const qint32 extras = withExtras && in.ok() ? in.count(4) : 0;
    for (qint32 i = 0; i < extras && in.ok(); ++i) {
      e.ExtraFiles << in.string();
    }
    if (!in.ok()) {
      break; // a damaged tail: the entries before it stand
    }
    out << e;
  }
  return out;
}

void Par2RepairJournal::Add(const Entry &E) {
  QList<Entry> entries = Entries();
  entries.removeIf([&](const Entry &o) { return o.SetPath == E.SetPath; });
  entries << E;
  save(entries);
}

void Par2RepairJournal::Remove(const QString &SetPath) {
  QList<Entry> entries = Entries();
  // Without a match the file is not written again.
  if (entries.removeIf([&](const Entry &o) { return o.SetPath == SetPath; }) > 0) {
    save(entries);
  }
}

void Par2RepairJournal::save(const QList<Entry> &Entries) {
  // An absent file stands for the empty list, since Entries returns no entries when it cannot open
  // one.
  if (Entries.isEmpty()) {
    QFile::remove(m_path);
    return;
  }
  TStateWriter out;
  out.bytes(JournalMagic.constData(), JournalMagic.size());
  for (const Entry &e : Entries) {
    out.string(e.SetPath);
    out.string(e.IndexFileName);
    out.i32(qint32(e.FileNames.size()));
    for (const QString &name : e.FileNames) {
      out.string(name);
    }
    out.i32(qint32(e.ExtraFiles.size()));
    for (const QString &path : e.ExtraFiles) {
      out.string(path);
    }
  }
  SaveFile(m_path, out.data());
}
