/*
 * Turns the PAR2 sets into bytes and back. TStateReader checks each read against the bytes left
 * and remembers a failure, after which later reads fail too, so ReadState can take field after
 * field and judge the record near its end. WriteState writes a single layout, while ReadState also
 * accepts older ones by their version; the two must keep the same field order. Around them, the
 * info functions add the header, run through the records and handle the file.
 */
#include "postprocess/Par2StateFile.h"

#include "foundation/AtomicFileWriter.h"
#include "postprocess/Par2Names.h"
#include "postprocess/TPar2.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

quint8 TStateReader::u8() {
  quint8 v = 0;
  bytes(&v, 1);
  return v;
}

qint32 TStateReader::i32() {
  char b[4] = {};
  bytes(b, 4);
  return qFromLittleEndian<qint32>(b);
}

qint64 TStateReader::i64() {
  char b[8] = {};
  bytes(b, 8);
  return qFromLittleEndian<qint64>(b);
}

// Takes Count bytes or none. On failure Out is zeroed, so callers see 0 instead of unset memory,
// and the position does not move.
bool TStateReader::bytes(void *Out, qint64 Count) {
  if (!m_ok || Count < 0 || Count > left()) {
    m_ok = false;
    std::memset(Out, 0, size_t(qMax<qint64>(Count, 0)));
    return false;
  }
  std::memcpy(Out, m_data + m_pos, size_t(Count));
  m_pos += Count;
  return true;
}

// The form is a 32-bit byte count followed by UTF-8 without an end mark, so "abc" takes 7 bytes.
// The count is compared with the bytes left before it is used.
QString TStateReader::string() {
  const qint32 n = i32();
  if (!m_ok || n < 0 || n > left()) {
    m_ok = false;
    return QString();
  }
  const QString s = QString::fromUtf8(m_data + m_pos, n);
  m_pos += n;
  return s;
}

// ItemSize is a lower bound for one item, so an impossible count fails before a loop or a resize
// relies on it: 1000 items of 16 bytes need 16000 bytes left. The product is formed in 64 bits and
// cannot wrap. The -1 on failure makes the callers' loops run zero times.
qint32 TStateReader::count(qint64 ItemSize) {
  const qint32 n = i32();
  if (!m_ok || n < 0 || qint64(n) * ItemSize > left()) {
    m_ok = false;
    return -1;
  }
  return n;
}

void TStateWriter::i32(qint32 V) {
  char b[4];
  qToLittleEndian<qint32>(V, b);
  m_out.append(b, 4);
}

void TStateWriter::i64(qint64 V) {
  char b[8];
  qToLittleEndian<qint64>(V, b);
  m_out.append(b, 8);
}

// The count is of UTF-8 bytes, not characters: a single "é" is written with length 2.
void TStateWriter::string(const QString &V) {
  const QByteArray utf8 = V.toUtf8();
  i32(qint32(utf8.size()));
  m_out.append(utf8);
}

void WriteStateHeader(TStateWriter &Out) {
  Out.bytes("Ver", 3);
  Out.u8(Par2InfoVersion);
}

// Data without the "Ver" mark counts as version 0. Its first bytes already belong to a record, so
// the position goes back to the start. A version above Par2InfoVersion is lowered to it.
int ReadStateHeader(TStateReader &In) {
  if (In.left() <= 3) {
    return 0;
  }
  char head[4] = {};
  In.bytes(head, 4);
  if (std::memcmp(head, "Ver", 3) != 0) {
    In.seek(0);
    return 0;
  }
  return qMin<int>(quint8(head[3]), Par2InfoVersion);
}

// Fields that depend on the version stand between the others, so each test must match the layout
// exactly; one wrong step shifts everything behind it. When this returns false the object may be
// half filled and has to be dropped, as ReadPar2InfoBytes does.
bool TPar2::ReadState(TStateReader &In, int Version) {
  if (Version >= 3) {
    UnrarDir = In.string();
  }
  if (Version >= 2) {
    Password = In.string();
  }
  if (Version >= 1) {
    UnrarState = In.i32();
    CollectionName = In.string();
  }
  Complete = In.boolean();
  if (Version >= 4) {
    Finished = In.boolean();
  }
  In.bytes(SetId.data(), 16);
  Creator = In.string();
  SliceSize = In.i64();
  PredictValid = In.boolean();
  CollectionId = In.string();
  PredictFile = In.i32();
  PredictBlock = In.i32();
  MainSeen = In.boolean();
  FileDescCount = In.i32();
  IfscCount = In.i32();
  In.u8(); // reserved
  HasCreator = In.boolean();
  FoundBlocks = In.i32();
  RecoveryBlocks = In.i32();
  TotalBlocks = In.i32();
  if (Version >= 7) {
    IsSfv = In.boolean();
  }
  if (Version >= 8) {
    FetchingMoreBlocks = In.boolean();
  }
  WindowMask = In.u32();
  IndexFileName = Par2SafeName(In.string());
  SetFileName = Par2SafeName(In.string());
  Folder = In.string();
  const qint32 exponents = In.count(4);
  for (qint32 i = 0; i < exponents && In.ok(); ++i) {
    AddKnownExponent(In.u32());
  }
  // The sum is 77 bytes, no more than the smallest file record takes, so a true count passes and
  // an absurd one fails before any record is read.
  const qint32 files = In.count(16 * 3 + 8 + 4 * 3 + 1 + 4 + 4);
  for (qint32 i = 0; i < files && In.ok(); ++i) {
    Tfileinfo f;
    In.bytes(f.Id.data(), 16);
    In.bytes(f.MD5.data(), 16);
    In.bytes(f.MD5First16K.data(), 16);
    f.Length = In.i64();
    f.Name = Par2SafeName(In.string());
    const qint32 md5s = In.count(16);
    if (md5s > 0) {
      // count(16) has already shown that this many digests are present, so the size of the file
      // bounds the allocation.
      f.BlockMD5.resize(size_t(md5s));
      In.bytes(f.BlockMD5.data(), qint64(md5s) * 16);
    }
    const qint32 crcs = In.count(4);
    for (qint32 j = 0; j < crcs && In.ok(); ++j) {
      f.BlockCRC.push_back(In.u32());
    }
    const qint32 flags = In.count(1);
    for (qint32 j = 0; j < flags && In.ok(); ++j) {
      // Any nonzero byte becomes 1, because the flags are added up as numbers below.
      f.BlockFound.push_back(In.u8() ? 1 : 0);
    }
    f.Seen = In.boolean();
    f.FoundCount = In.i32();
    f.BlockCount = In.i32();
    if (Version >= 5) {
      f.JoinTarget = In.boolean();
    }
    if (Version >= 6) {
      f.Missing = In.boolean();
    }
    // The rest of the program relies on one checksum and one flag per block.
    if (md5s != f.BlockCount || crcs != f.BlockCount || flags != f.BlockCount) {
      In.fail();
    }
    Files.push_back(std::move(f));
  }
  FileCount = files;
  const qint32 volumes = In.count(4 + 8 + 1 + 4 + 4);
  for (qint32 i = 0; i < volumes && In.ok(); ++i) {
    Trecblckinfo v;
    v.Name = Par2SafeName(In.string());
    v.Size = In.i64();
    v.Reserved = In.u8();
    v.BlockCount = In.i32();
    v.DeclaredBlocks = In.i32();
    Volumes.push_back(v);
  }
  VolumeCount = volumes;
  // One test is enough for all reads above, since a failed reader stays failed. It also keeps a
  // count of -1 in FileCount or VolumeCount from reaching a caller as a valid set.
  if (!In.ok() || SliceSize < 0 || SliceSize > MaxSliceSize) {
    return false;
  }
  // Counters follow the flags they count, whatever the file says.
  FoundBlocks = 0;
  TotalBlocks = 0;
  // Flags 1, 0, 1 give a FoundCount of 2, even where the record said 3.
  for (Tfileinfo &file : Files) {
    file.FoundCount = 0;
    for (const quint8 found : file.BlockFound) {
      file.FoundCount += found;
    }
    FoundBlocks += file.FoundCount;
    TotalBlocks += file.BlockCount;
  }
  // An empty Folder stays empty; with a slash added it would name the root directory.
  if (!Folder.isEmpty() && !Folder.endsWith(QLatin1Char('/'))) {
    Folder += QLatin1Char('/');
  }
  // WriteState does not store these three, so a loaded set starts with them cleared.
  DeleteArchives = 0;
  ExecuteCommand.clear();
  CandidatesBuilt = false;
  return true;
}

// Writes the fields ReadState takes when all its version tests are met. A field added here needs
// its counterpart there, behind a test for a new version, or files already written can no longer
// be read.
void TPar2::WriteState(TStateWriter &Out) const {
  Out.string(UnrarDir);
  Out.string(Password);
  Out.i32(UnrarState);
  Out.string(CollectionName);
  Out.boolean(Complete);
  Out.boolean(Finished);
  Out.bytes(SetId.data(), 16);
  Out.string(Creator);
  Out.i64(SliceSize);
  Out.boolean(PredictValid);
  Out.string(CollectionId);
  Out.i32(PredictFile);
  Out.i32(PredictBlock);
  Out.boolean(MainSeen);
  Out.i32(FileDescCount);
  Out.i32(IfscCount);
  Out.u8(0);
  Out.boolean(HasCreator);
  Out.i32(FoundBlocks);
  Out.i32(RecoveryBlocks);
  Out.i32(TotalBlocks);
  Out.boolean(IsSfv);
  Out.boolean(FetchingMoreBlocks);
  Out.u32(WindowMask);
  Out.string(IndexFileName);
  Out.string(SetFileName);
  Out.string(Folder);
  Out.i32(qint32(KnownExponents.size()));
  for (const quint32 e : KnownExponents) {
    Out.u32(e);
  }
  // The count comes from the list itself and not from FileCount, so it fits the records that
  // follow.
  Out.i32(qint32(Files.size()));
  for (const Tfileinfo &f : Files) {
    Out.bytes(f.Id.data(), 16);
    Out.bytes(f.MD5.data(), 16);
    Out.bytes(f.MD5First16K.data(), 16);
    Out.i64(f.Length);
    Out.string(f.Name);
    Out.i32(qint32(f.BlockMD5.size()));
    Out.bytes(f.BlockMD5.data(), qint64(f.BlockMD5.size()) * 16);
    Out.i32(qint32(f.BlockCRC.size()));
    for (const quint32 c : f.BlockCRC) {
      Out.u32(c);
    }
    Out.i32(qint32(f.BlockFound.size()));
    for (const quint8 b : f.BlockFound) {
      Out.u8(b ? 1 : 0);
    }
    Out.boolean(f.Seen);
    Out.i32(f.FoundCount);
    Out.i32(f.BlockCount);
    Out.boolean(f.JoinTarget);
    Out.boolean(f.Missing);
  }
  Out.i32(qint32(Volumes.size()));
  for (const Trecblckinfo &v : Volumes) {
    Out.string(v.Name);
    Out.i64(v.Size);
    Out.u8(0);
    Out.i32(v.BlockCount);
    Out.i32(v.DeclaredBlocks);
  }
}

// Records follow each other without a total or a separator, so only the end of the data stops the
// loop. After a damaged record the start of the next is unknown and reading ends; the sets before
// it remain in Sets. Three bytes or fewer count as an empty list.
bool ReadPar2InfoBytes(const QByteArray &Bytes, std::vector<std::unique_ptr<TPar2>> &Sets,
                       QString *Error) {
  if (Bytes.size() <= 3) {
    return true;
  }
  TStateReader in(Bytes.constData(), Bytes.size());
  const int version = ReadStateHeader(in);
  while (!in.atEnd()) {
    const qint64 start = in.position();
    auto set = std::make_unique<TPar2>();
    if (!set->ReadState(in, version)) {
      if (Error) {
        *Error = QStringLiteral("par2info.zdk: damaged record at offset %1").arg(start);
      }
      return false;
    }
    Sets.push_back(std::move(set));
  }
  return true;
}

QByteArray WritePar2InfoBytes(const std::vector<const TPar2 *> &Sets) {
  TStateWriter out;
  WriteStateHeader(out);
  for (const TPar2 *set : Sets) {
    set->WriteState(out);
  }
  return out.data();
}

bool ReadPar2InfoFile(const QString &Path, std::vector<std::unique_ptr<TPar2>> &Sets,
                      QString *Error) {
  QFile file(Path);
  // A missing file means no sets and is a success, while one that cannot be opened is an error, so
  // the caller can tell the two apart.
  if (!file.exists()) {
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    if (Error) {
      *Error = QStringLiteral("Cannot open file \"%1\".").arg(Path);
    }
    return false;
  }
  return ReadPar2InfoBytes(file.readAll(), Sets, Error);
}

bool SavePar2InfoFile(const QString &Path, const std::vector<const TPar2 *> &Sets, QString *Error) {
  // Removing the file is how an empty list is saved, matching what ReadPar2InfoFile makes of a
  // missing one.
  if (Sets.empty()) {
    return !QFile::exists(Path) || QFile::remove(Path);
  }
  AtomicFileWriter out(Path);
  // Each step runs only if the one before it worked, with commit last. Access is limited to the
  // owner before the data goes in, since the records carry Password.
  const bool ok = out.open() &&
                  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                  out.write(WritePar2InfoBytes(Sets)) && out.commit();
  if (!ok && Error) {
    *Error = out.errorString();
  }
  return ok;
}
