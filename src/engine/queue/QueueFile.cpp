/*
 * Turns a collection and its files into the bytes of a queue file and reads such bytes back into
 * detached nodes. Writing goes from writeRecords through the record functions to RecordWriter;
 * reading goes from readRecords through their counterparts to RecordReader, which checks each
 * length against the bytes left. Nothing in the data names a field, so both sides must handle the
 * same fields in the same order. The first byte of a record is its state and also tells the reader
 * whether a file or a collection follows.
 */
#include "engine/queue/QueueFile.h"

#include "engine/queue/QueueModel.h"

#include <QAnyStringView>
#include <QUtf8StringView>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Byte counts and sizes beyond this are not real (a petabyte).
constexpr qint64 MaxBytes = qint64(1) << 50;
// The smallest part slot: three empty strings, a retry count and a time.
constexpr qint64 MinSlotBytes = 3 * 4 + 4 + 8;

// Appends to a buffer it does not own, which must outlive the writer. Integers are stored
// little-endian whatever the machine, and a double is stored as the 64-bit integer with the same
// bits.
class RecordWriter {
public:
  explicit RecordWriter(QByteArray &out) : m_out(out) {}

  void u8(quint8 v) { m_out.append(char(v)); }
  void i32(qint32 v) {
    uchar b[4];
    qToLittleEndian(v, b);
    m_out.append(reinterpret_cast<const char *>(b), 4);
  }
  void u32(quint32 v) { i32(qint32(v)); }
  void i64(qint64 v) {
    uchar b[8];
    qToLittleEndian(v, b);
    m_out.append(reinterpret_cast<const char *>(b), 8);
  }
  void f64(double v) {
    qint64 bits;
    std::memcpy(&bits, &v, 8);
    i64(bits);
  }
  // The length counts UTF-8 bytes, not characters: "é" is written as the length 2 and two bytes.
  void bytes(const QByteArray &s) {
    i32(qint32(s.size()));
    m_out.append(s);
  }
  void str(const QString &s) { bytes(s.toUtf8()); }

private:
  QByteArray &m_out;
};

// Failure is sticky: after one read that does not fit, m_ok stays false and later reads return
// zero or empty values without moving on. Callers can therefore read a run of fields and test ok()
// once, but must test it before they trust a count.
class RecordReader {
public:
  RecordReader(const char *data, qint64 size) : m_data(data), m_size(size) {}

  qint64 left() const { return m_size - m_pos; }
  bool atEnd() const { return m_pos >= m_size; }
  bool ok() const { return m_ok; }

  quint8 u8() {
    if (!need(1)) {
      return 0;
    }
    return quint8(m_data[m_pos++]);
  }
  qint32 i32() {
    if (!need(4)) {
      return 0;
    }
    const qint32 v = qFromLittleEndian<qint32>(m_data + m_pos);
    m_pos += 4;
    return v;
  }
  qint64 i64() {
    if (!need(8)) {
      return 0;
    }
    const qint64 v = qFromLittleEndian<qint64>(m_data + m_pos);
    m_pos += 8;
    return v;
  }
  // A byte count or size: refused outside +-MaxBytes.
  qint64 amount() {
    // The out-of-range value is still returned; only ok() tells that it was refused.
    const qint64 v = i64();
    if (v > MaxBytes || v < -MaxBytes) {
      m_ok = false;
    }
    return v;
  }
  double f64() {
    const qint64 bits = i64();
    double v;
    std::memcpy(&v, &bits, 8);
    // Infinity and NaN become 0.0 without failing the record, unlike an amount out of range.
    return std::isfinite(v) ? v : 0.0;
  }
  bool flag() { return u8() != 0; }
  QByteArray bytes() {
    const qint32 n = i32();
    if (n < 0 || !need(n)) {
      m_ok = false;
      return {};
    }
    QByteArray v(m_data + m_pos, n);
    m_pos += n;
    return v;
  }
  // Compares a string field with a one-character text without copying it.
  char shortText() {
    const qint32 n = i32();
    if (n < 0 || !need(n)) {
      m_ok = false;
      return 0;
    }
    // A text of any other length gives 0 and is stepped over, so the record can still be read on.
    const char c = n == 1 ? m_data[m_pos] : 0;
    m_pos += n;
    return c;
  }
  qint64 number() {
    const qint32 n = i32();
    if (n < 0 || !need(n)) {
      m_ok = false;
      return 0;
    }
    qint64 v = 0;
    // Eighteen digits always fit in a qint64, so the sum below cannot overflow. "1024" builds up
    // as 1, 10, 102, 1024; an empty text, a sign or a longer number gives -1 without failing the
    // record.
    bool digits = n > 0 && n <= 18;
    for (qint32 i = 0; digits && i < n; ++i) {
      const char c = m_data[m_pos + i];
      if (c < '0' || c > '9') {
        digits = false;
      } else {
        v = v * 10 + (c - '0');
      }
    }
    m_pos += n;
    return digits ? v : -1;
  }
  QString str() { return strLike(nullptr); }
  // A string field; the same text as *like (not empty) shares its data, so
  // that the files of a collection hold one copy of their group, poster and
  // size texts.
  QString strLike(const QString *like) {
    const qint32 n = i32();
    if (n < 0 || !need(n)) {
      m_ok = false;
      return {};
    }
    const char *text = m_data + m_pos;
    m_pos += n;
    // Returning *like shares its text through Qt's implicit sharing, so no new string is
    // allocated. The comparison works on the raw UTF-8 bytes, before any conversion.
    if (like && n > 0 && QAnyStringView::equal(QUtf8StringView(text, n), *like)) {
      return *like;
    }
    return QString::fromUtf8(text, n);
  }

private:
  bool need(qint64 n) {
    // Comparing with the bytes left, rather than adding n to the position, cannot overflow.
    // Callers reject a negative n themselves.
    if (!m_ok || n > m_size - m_pos) {
      m_ok = false;
      return false;
    }
    return true;
  }

  const char *m_data;
  qint64 m_size;
  qint64 m_pos = 0;
  bool m_ok = true;
};

// The fields a collection record and a file record both start with.
void writeLeadFields(RecordWriter &w, const TQueueNodeData &n) {
  w.str(n.Name);
  w.str(n.SizeText);
  w.i64(n.ReceivedBytes);
  w.i64(n.Remaining);
  w.i64(n.Size);
  w.f64(n.PostDate);
}

// Must read in the order writeLeadFields writes. Only SizeText is shared with the previous file,
// as names differ from file to file.
void readLeadFields(RecordReader &r, QueueTreeNode &n, const QueueTreeNode *previous = nullptr) {
  n.Name = r.str();
  n.SizeText = r.strLike(previous ? &previous->SizeText : nullptr);
  n.ReceivedBytes = r.amount();
  n.Remaining = r.amount();
  n.Size = r.amount();
  n.PostDate = r.f64();
}

// The last three fields came with later versions and are read only from files of those versions,
// so a new field belongs at the end, with its own version test in readCollectionRecord.
void writeCollectionRecord(RecordWriter &w, const TQueueNodeData &c) {
  w.u8(c.State);
  writeLeadFields(w, c);
  w.str(c.PartsText);
  w.u8(c.Unpack ? 1 : 0);
  w.str(c.Id);
  w.str(c.DownloadDir);
  w.str(c.Password);
  w.str(c.UnrarDir);
  w.i32(c.Percent);
  w.u8(c.DeleteArchives);
  w.str(c.ExecuteCommand);
  w.u8(c.CompletionRecorded ? 1 : 0);
  w.u8(c.HasSmallPar2 ? 1 : 0);
  w.u8(c.RefundEligible ? 1 : 0);
}

void writeFileRecord(RecordWriter &w, const TQueueNodeData &f) {
  // The reader takes a first byte of 1 to 3 as a file record, so this byte decides how the record
  // is recognised. A download in progress cannot survive a restart and is stored as queued.
  w.u8(f.State == FileRunning || f.State == FileRetryWait ? FileQueued : f.State);
  writeLeadFields(w, f);
  w.u32(f.ItemKey);
  w.u8(f.DownloadedBefore ? 1 : 0);
  w.u8(f.Incomplete ? 1 : 0);
  w.str(f.PartsText);
  w.str(f.Groups);
  w.str(f.Poster);
  w.i32(f.Percent);
  w.str(f.Id);
  w.i32(f.AvailableParts);
  const int n = f.PartCount();
  w.i32(n);
  // The parts are stored by column: all message ids, then all states, sizes and retry data. Each
  // list must hold at least PartCount() entries, since they are indexed without a check.
  for (int i = 0; i < n; ++i) {
    w.bytes(f.MessageIds[i]);
  }
  for (int i = 0; i < n; ++i) {
    // A state is written as a string of length 1, the form shortText() reads; the sizes below are
    // decimal text for number().
    w.i32(1);
    w.u8(quint8(f.PartStates[i]));
  }
  for (int i = 0; i < n; ++i) {
    w.bytes(QByteArray::number(f.PartSizes[i]));
  }
  for (int i = 0; i < n; ++i) {
    w.i32(f.RetryCounts[i]);
    w.f64(f.RetryTimes[i]);
  }
  w.u8(f.DecodePending ? 1 : 0);
  w.str(f.PostingFolder);
}

bool readCollectionRecord(RecordReader &r, quint8 state, int version, QueueTreeNode &c) {
  c.State = state;
  readLeadFields(r, c);
  c.PartsText = r.str();
  c.Unpack = r.flag();
  c.Id = r.str();
  c.DownloadDir = r.str();
  c.Password = r.str();
  c.UnrarDir = r.str();
  c.Percent = r.i32();
  c.DeleteArchives = r.u8();
  c.ExecuteCommand = r.str();
  // For an older file the fields it lacks keep the values the new node came with, and no bytes are
  // consumed for them.
  if (version >= 2) {
    c.CompletionRecorded = r.flag();
  }
  if (version >= 3) {
    c.HasSmallPar2 = r.flag();
  }
  if (version >= 4) {
    c.RefundEligible = r.flag();
  }
  // Every collection the program writes has its id: a record without one is
  // no record (zeros where a crash left a file unwritten line up with the
  // fields as well as anything).
  return r.ok() && !c.Id.isEmpty();
}

// `previous`: the file before it in its collection, or none.
bool readFileRecord(RecordReader &r, quint8 state, int version, QueueTreeNode &f,
                    const QueueTreeNode *previous) {
  // A running state cannot have been written; it is queued again.
  f.State = state == FileRunning ? FileQueued : state;
  readLeadFields(r, f, previous);
  f.ItemKey = quint32(r.i32());
  f.DownloadedBefore = r.flag();
  f.Incomplete = r.flag();
  f.PartsText = r.strLike(previous ? &previous->PartsText : nullptr);
  f.Groups = r.strLike(previous ? &previous->Groups : nullptr);
  f.Poster = r.strLike(previous ? &previous->Poster : nullptr);
  f.Percent = r.i32();
  f.Id = r.str();
  f.AvailableParts = r.i32();
  const qint32 n = r.i32();
  // Checked before anything is reserved, so a damaged count cannot cause a huge allocation. A slot
  // takes at least 24 bytes, so with 2400 bytes left a count of 101 is refused.
  if (!r.ok() || n < 0 || qint64(n) > r.left() / MinSlotBytes) {
    return false;
  }
  f.MessageIds.reserve(n);
  for (qint32 i = 0; i < n && r.ok(); ++i) {
    f.MessageIds.append(r.bytes());
  }
  // Sized in advance because the loop assigns by index; a state that is not recognised also ends
  // up as PartGivenUp.
  f.PartStates = QByteArray(n, PartGivenUp);
  for (qint32 i = 0; i < n && r.ok(); ++i) {
    const char c = r.shortText();
    // A part that was being fetched waits again.
    f.PartStates[i] = c == PartFetching                     ? PartWaiting
                      : (c == PartWaiting || c == PartDone) ? c
                                                            : PartGivenUp;
  }
  f.PartSizes.reserve(n);
  for (qint32 i = 0; i < n && r.ok(); ++i) {
    const qint64 v = r.number();
    // An unreadable size becomes 1 instead of costing the whole file record.
    f.PartSizes.append(v < 0 ? 1 : v);
  }
  for (qint32 i = 0; i < n && r.ok(); ++i) {
    // The values are dropped but must be read, since DecodePending follows them.
    r.i32(); // retry data starts afresh after a load
    r.f64();
  }
  f.RetryCounts = QList<qint32>(n, 0);
  f.RetryTimes = QList<double>(n, 0.0);
  f.DecodePending = r.flag();
  if (version >= 5) {
    f.PostingFolder = r.strLike(previous ? &previous->PostingFolder : nullptr);
  }
  return r.ok();
}

// The records of a collection and its files; fileAt(i) gives file i.
template <typename FileAt>
QByteArray writeRecords(const TQueueNodeData &collection, int files, FileAt fileAt) {
  qint64 estimate = 512;
  for (int i = 0; i < files; ++i) {
    const TQueueNodeData &f = fileAt(i);
    // A part needs 25 fixed bytes (three lengths, the state, retry count and time) plus its size's
    // digits, so 48 leaves room. A low estimate would only make the buffer grow.
    estimate += 512 + qint64(f.PartCount()) * 48;
    for (const QByteArray &id : f.MessageIds) {
      estimate += id.size();
    }
  }
  QByteArray out;
  out.reserve(qsizetype(estimate));
  RecordWriter w(out);
  writeCollectionRecord(w, collection);
  for (int i = 0; i < files; ++i) {
    writeFileRecord(w, fileAt(i));
  }
  return out;
}

} // namespace

namespace QueueFile {

QByteArray WriteCollection(const QueueTreeNode &collection) {
  // The explicit reference return type matters: without it the lambda would return a copy of each
  // record, and writeRecords calls it twice per file.
  return writeRecords(collection, collection.childCount(),
                      [&](int i) -> const TQueueNodeData & { return *collection.child(i); });
}

QByteArray WriteCollection(const TQueueNodeData &collection,
                           const std::vector<TQueueNodeData> &files) {
  return writeRecords(collection, int(files.size()),
                      [&](int i) -> const TQueueNodeData & { return files[size_t(i)]; });
}

namespace {

// Reads the records in order. At the first that cannot be read: false, or
// with `upToDamage` the records before it (collections without a file
// whole dropped), true when one is left.
bool readRecords(const char *data, qint64 size, int version, bool upToDamage,
                 std::vector<std::unique_ptr<QueueTreeNode>> &collections) {
  // Cleared first and filled only at the end, so each early return leaves the caller an empty
  // list.
  collections.clear();
  if (!data || size <= 0 || size > MaxFileSize) {
    return false;
  }
  RecordReader r(data, size);
  std::vector<std::unique_ptr<QueueTreeNode>> read;
  bool damaged = false;
  while (!r.atEnd() && !damaged) {
    const quint8 kind = r.u8();
    // Any other byte, 0 included, is tried as a collection; its id then decides whether it is one.
    if (kind >= 1 && kind <= 3) {
      if (read.empty()) {
        damaged = true;
        break;
      }
      auto file = QueueModel::NewFile();
      // A file belongs to the collection read last. That collection's last file so far serves as
      // the pattern for shared texts, and the first file has none.
      const QueueTreeNode *collection = read.back().get();
      const QueueTreeNode *previous =
          collection->childCount() > 0 ? collection->child(collection->childCount() - 1) : nullptr;
      if (!readFileRecord(r, kind, version, *file, previous)) {
        damaged = true;
        break;
      }
      QueueModel::AdoptFile(read.back().get(), std::move(file));
    } else {
      auto coll = QueueModel::NewCollection();
      if (!readCollectionRecord(r, kind, version, *coll)) {
        damaged = true;
        break;
      }
      read.push_back(std::move(coll));
    }
  }
  if (damaged) {
    if (!upToDamage) {
      return false;
    }
    // If the fourth file of a collection is damaged, the collection stays with its first three.
    // One whose first file is damaged has none and is dropped.
    std::erase_if(read, [](const auto &c) { return c->childCount() == 0; });
  }
  collections = std::move(read);
  return !collections.empty() || !damaged;
}

} // namespace

bool ReadCollections(const char *data, qint64 size, int version,
                     std::vector<std::unique_ptr<QueueTreeNode>> &collections) {
  return readRecords(data, size, version, false, collections);
}

// Needs the extra test because readRecords also reports whether the data was undamaged; here only
// collections actually recovered count.
bool ReadCollectionsUpToDamage(const char *data, qint64 size, int version,
                               std::vector<std::unique_ptr<QueueTreeNode>> &collections) {
  return readRecords(data, size, version, true, collections) && !collections.empty();
}

} // namespace QueueFile
