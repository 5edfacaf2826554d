/*
 * Builds the table of files and block checksums of a verification set from PAR2 packets or SFV
 * lines, then records which of those blocks turned up on disk. A set starts with one load call,
 * which fills the file entries and the set id; further volumes are matched against that id and
 * only add recovery blocks. Whole-file matches then mark an entry's blocks, try to give the file
 * its name in the set, and call the entry intact only once the file bears that name. The status is
 * computed from these shared counters and flags, so whatever changes a block flag must change the
 * totals with it.
 */
#include "postprocess/TPar2.h"

#include "foundation/BufferedStreamReader.h"
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"
#include "foundation/Log.h"
#include "foundation/Stream.h"
#include "postprocess/Par2Names.h"
#include "postprocess/Par2PacketReader.h"
#include "postprocess/TPar2Row.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

// No SFV line is this long; a file from outside may hold one.
constexpr qsizetype MaxSfvLineLength = 65536;

// Each byte goes through quint8 first: where char is signed, a byte of 0x80 or more would
// otherwise be sign-extended and overwrite the higher bytes. The bytes 01 02 00 00 give 513.
quint32 le32(const char *p) {
  return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
         quint32(quint8(p[3])) << 24;
}

// Starts at the highest byte and shifts the rest in below it. A value with its top bit set comes
// out negative, so callers check the sign before using it as a length or size.
qint64 le64(const char *p) {
  quint64 v = 0;
  for (int i = 7; i >= 0; --i) {
    v = (v << 8) | quint8(p[i]);
  }
  return qint64(v);
}

// Reads 16 bytes without any check; the caller must have tested the body size first.
TPar2Digest digestAt(const char *p) {
  TPar2Digest d;
  std::memcpy(d.data(), p, 16);
  return d;
}

// Text up to the first zero byte.
QString textUpToZero(const QByteArray &Bytes) {
  const qsizetype zero = Bytes.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? Bytes : Bytes.left(zero));
}

// An MD5 digest is already evenly spread, so its first bytes serve as the hash. The memcpy avoids
// an unaligned read.
struct DigestHash {
  size_t operator()(const TPar2Digest &d) const {
    size_t h;
    std::memcpy(&h, d.data(), sizeof h);
    return h;
  }
};

} // namespace

TPar2::TPar2() {}

// A linear search that returns the first match, or -1 when the id is unknown.
int TPar2::FindFileById(const TPar2Digest &Id) const {
  for (size_t i = 0; i < Files.size(); ++i) {
    if (Files[i].Id == Id) {
      return int(i);
    }
  }
  return -1;
}

bool TPar2::IsKnownExponent(quint32 Exponent) const {
  return m_exponents.count(Exponent) > 0;
}

// The list and the lookup set must hold the same exponents. Nothing here stops a repeat from
// entering the list twice, so countSlice asks IsKnownExponent first.
void TPar2::AddKnownExponent(quint32 Exponent) {
  KnownExponents.push_back(Exponent);
  m_exponents.insert(Exponent);
}

// Counts a recovery block once per set, however many files repeat it. The volume entry is made at
// the first new exponent, so a file holding only known ones adds no volume. FirstNewSlice must be
// true at the start of each file, or the block would be credited to the volume before it. With
// exponent 4 known, a file holding 4 and 5 becomes a volume with BlockCount 1.
void TPar2::countSlice(quint32 Exponent, const QString &FileName, qint64 FileSize, int Declared,
                       bool &FirstNewSlice, TPar2LoadResult &Result) {
  if (IsKnownExponent(Exponent)) {
    return;
  }
  if (FirstNewSlice) {
    Trecblckinfo volume;
    volume.Name = Par2BaseName(FileName);
    volume.Size = FileSize;
    volume.DeclaredBlocks = Declared;
    Volumes.push_back(volume);
    VolumeCount = qint32(Volumes.size());
    Result.Blocks = Declared;
    FirstNewSlice = false;
  }
  AddKnownExponent(Exponent);
  ++Volumes.back().BlockCount;
  ++RecoveryBlocks;
  ++Result.Added;
}

// Packets may come in any order and more than once, so entries are created by whichever packet
// names an id first, and completeness is judged only after the last packet.
void TPar2::LoadPar2File(const QString &FileName, TPar2LoadResult &Result) {
  Folder = Par2FolderOf(FileName);
  Result = TPar2LoadResult{};
  m_rejectReason.clear();
  const int declared = DeclaredVolumeBlocks(FileName);
  bool firstNewSlice = true;
  std::unordered_map<TPar2Digest, int, DigestHash> byId; // keeps many-file sets linear
  // Returns an index rather than a reference, because adding an entry can move the whole vector.
  // Callers index Files after this call for the same reason.
  auto entry = [&](const TPar2Digest &id) {
    const auto it = byId.find(id);
    if (it != byId.end()) {
      return it->second;
    }
    Tfileinfo info;
    info.Id = id;
    Files.push_back(std::move(info));
    const int index = int(Files.size()) - 1;
    byId.emplace(id, index);
    return index;
  };
  // Only the first reason is kept. Parsing goes on after it, but a set with any reason never
  // becomes Complete.
  auto reject = [&](const QString &why) {
    if (m_rejectReason.isEmpty()) {
      m_rejectReason = why;
    }
  };

  TPar2PacketReader reader(FileName);
  TPar2Packet packet;
  while (reader.Next(packet)) {
    SetId = packet.SetId;
    const QByteArray &body = packet.Body;
    const char *b = body.constData();
    // A recovery packet may be cut, since only the exponent in its first four bytes is used here.
    // In any other type the missing tail would be lost file data.
    if (packet.BodyCut && packet.Type != Par2TypeRecvSlic) {
      reject(QStringLiteral("oversized packet"));
      continue;
    }
    if (packet.Type == Par2TypeFileDesc) {
      // The fixed part is 16 bytes of id, 16 of MD5, 16 of the first-16K MD5 and 8 of length; the
      // name starts at byte 56.
      if (body.size() < 56) {
        continue;
      }
      const qint64 length = le64(b + 48);
      const QString name = Par2SafeName(textUpToZero(body.mid(56)));
      if (length < 0) {
        reject(QStringLiteral("negative file length"));
        continue;
      }
      if (name.isEmpty()) {
        reject(QStringLiteral("unusable file name"));
        continue;
      }
      Tfileinfo &f = Files[size_t(entry(digestAt(b)))];
      f.MD5 = digestAt(b + 16);
      f.MD5First16K = digestAt(b + 32);
      f.Length = length;
      // An empty name means that this entry was not described before, so a repeated packet does
      // not raise the count again.
      if (f.Name.isEmpty()) {
        ++FileDescCount;
      }
      f.Name = name;
    } else if (packet.Type == Par2TypeIfsc) {
      if (body.size() < 16) {
        continue;
      }
      Tfileinfo &f = Files[size_t(entry(digestAt(b)))];
      // Taken from the packet's stated length: 64 bytes of header and 16 of file id, then 20 for
      // each block. A length of 280 gives 10 blocks.
      const qint32 count = qint32((packet.Length - 80) / 20);
      // The first usable count sizes the arrays and enters TotalBlocks. A later packet for the
      // same file only rewrites checksums within that size.
      if (f.BlockCount == 0) {
        if (count <= 0) {
          continue;
        }
        ++IfscCount;
        f.BlockCount = count;
        TotalBlocks += count;
        Result.Blocks = TotalBlocks;
        f.BlockMD5.assign(size_t(count), TPar2Digest{});
        f.BlockCRC.assign(size_t(count), 0);
        f.BlockFound.assign(size_t(count), 0);
      }
      // Bounded by the bytes really held and by the arrays, so neither is overrun when the
      // packet's length and its body disagree.
      const qint32 given = qMin<qint32>(qint32((body.size() - 16) / 20), f.BlockCount);
      for (qint32 j = 0; j < given; ++j) {
        const char *p = b + 16 + 20 * j;
        f.BlockMD5[size_t(j)] = digestAt(p);
        f.BlockCRC[size_t(j)] = le32(p + 16);
        f.BlockFound[size_t(j)] = 0;
      }
    } else if (packet.Type == Par2TypeRecvSlic) {
      if (body.size() < 4) {
        continue;
      }
      countSlice(le32(b), FileName, reader.FileSize(), declared, firstNewSlice, Result);
    } else if (packet.Type == Par2TypeMain) {
      if (body.size() < 12) {
        continue;
      }
      const qint64 slice = le64(b);
      // Refused before SliceSize is set, which keeps zero out of the division below and bounds the
      // scan's buffer.
      if (slice <= 0 || slice % 4 != 0 || slice > MaxSliceSize) {
        reject(QStringLiteral("block size %1 refused").arg(slice));
        continue;
      }
      const quint32 n = le32(b + 8);
      MainSeen = true;
      SliceSize = slice;
      // The stated number of files is capped by the ids that fit: a body of 44 bytes holds (44 -
      // 12) / 16 = 2, even if it claims 5.
      const qint64 held = qMin<qint64>(n, (body.size() - 12) / 16);
      FileCount = qint32(held);
      // Creates an entry for each listed id, so a file whose description or checksums never come
      // keeps the set from being Complete.
      for (qint64 i = 0; i < held; ++i) {
        entry(digestAt(b + 12 + 16 * i));
      }
    } else if (packet.Type == Par2TypeCreator) {
      HasCreator = true;
      Creator = textUpToZero(body);
    }
  }

  // Sizes must agree with the block counts, or the scan and the joining of
  // pieces would work from impossible lengths.
  if (SliceSize > 0) {
    // The division rounds up, as the last block may be partly filled: 1000 bytes in blocks of 384
    // need (1000 + 383) / 384 = 3. An empty file may also have one block.
    for (const Tfileinfo &f : Files) {
      if (f.BlockCount > 0 && !f.Name.isEmpty() &&
          (f.Length + SliceSize - 1) / SliceSize != qint64(f.BlockCount) &&
          !(f.Length == 0 && f.BlockCount == 1)) {
        reject(QStringLiteral("block count of %1 does not fit its length").arg(f.Name));
        break;
      }
    }
  }

  // Each entry must have been both described and given checksums; equal totals prove it, because
  // each counter rises at most once per entry.
  const qint32 entries = qint32(Files.size());
  Complete =
      m_rejectReason.isEmpty() && entries > 0 && entries == FileDescCount && entries == IfscCount;
  if (Complete) {
    FileCount = FileDescCount;
    SetFileName = Par2BaseName(FileName);
    IndexFileName = declared > 0 ? IndexNameOfVolume(SetFileName) : SetFileName;
  }
  Result.Success = Complete;
}

// Needs SetId from an earlier load, since packets of another set are skipped. Success means that
// at least one recovery block was new, so loading the same volume again reports false. Blocks
// returns the number declared by the file name, not the number counted.
void TPar2::LoadRecoveryVolume(const QString &FileName, TPar2LoadResult &Result) {
  const int declared = DeclaredVolumeBlocks(FileName);
  Result.Success = false;
  TPar2LoadResult counted;
  bool firstNewSlice = true;
  TPar2PacketReader reader(FileName);
  TPar2Packet packet;
  while (reader.Next(packet)) {
    if (packet.Type != Par2TypeRecvSlic || packet.SetId != SetId || packet.Body.size() < 4) {
      continue;
    }
    const bool wasFirst = firstNewSlice;
    countSlice(le32(packet.Body.constData()), FileName, reader.FileSize(), declared, firstNewSlice,
               counted);
    // countSlice clears the flag only for an exponent not yet known, so this change marks the
    // first new block.
    if (wasFirst && !firstNewSlice) {
      Result.Success = true;
    }
  }
  Result.Blocks = declared;
  Result.Added = 0;
}

// Entries are gathered first and enter the set only when at least one is usable. A file that
// cannot be opened raises EStreamError instead of returning false.
bool TPar2::LoadSfvFile(const QString &FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw EStreamError(QStringLiteral("Cannot open file \"%1\".").arg(FileName));
  }
  struct Entry {
    QString name;
    quint32 crc;
  };
  std::vector<Entry> entries;
  QStringList comments;
  int lineNo = 0;
  TBufferedStreamReader lines(file);
  // A longer line keeps its start; its rest never counts as a line.
  lines.setMaxLineLength(MaxSfvLineLength);
  QByteArrayView raw;
  while (lines.ReadLn(raw) >= 0) {
    ++lineNo;
    const QString line = QString::fromUtf8(raw);
    QString item = line;
    const qsizetype semi = line.indexOf(QLatin1Char(';'));
    if (semi >= 0) {
      item = line.left(semi).trimmed();
      const QString comment = line.mid(semi + 1).trimmed();
      if (!comment.isEmpty()) {
        // Only a comment on the very first line names the creator. Later ones are lowered in case
        // to match the lowered name when a file size is looked up in them.
        if (lineNo == 1) {
          Creator = comment;
          HasCreator = true;
        } else {
          comments << comment.toLower();
        }
      }
    } else {
      item = line.trimmed();
    }
    // An entry ends in a space and eight hex digits. In "a.rar 1234ABCD", 14 characters long, the
    // space is at index 14 - 9 = 5.
    if (item.size() < 9 || item.at(item.size() - 9) != QLatin1Char(' ')) {
      continue;
    }
    const QString hex = item.right(8).toLower();
    if (!IsHexText(hex)) {
      continue;
    }
    const QString name = Par2SafeName(item.left(item.size() - 9));
    if (name.isEmpty()) {
      continue;
    }
    entries.push_back({name, hex.toUInt(nullptr, 16)});
  }
  if (entries.empty()) {
    return false;
  }
  // Each file counts as a single block whose CRC covers the whole file, so the block counters work
  // for both kinds of set.
  for (const Entry &e : entries) {
    Tfileinfo f;
    f.Name = e.name;
    f.BlockCount = 1;
    f.BlockFound.assign(1, 0);
    f.BlockCRC.assign(1, e.crc);
    f.BlockMD5.assign(1, TPar2Digest{});
    f.Length = SfvCommentFileSize(e.name.toLower(), comments);
    Files.push_back(std::move(f));
    ++TotalBlocks;
  }
  FileCount = FileDescCount = qint32(Files.size());
  SetFileName = IndexFileName = Par2BaseName(FileName);
  Folder = Par2FolderOf(FileName);
  // An SFV list carries no set id, so one is derived from its lowered name and its size; the same
  // list gets the same id when loaded again.
  SetId = Par2DigestFrom(QCryptographicHash::hash(
      (SetFileName.toLower() + QString::number(file.size())).toUtf8(), QCryptographicHash::Md5));
  IsSfv = true;
  return true;
}

// Forgets what was found but keeps the files, checksums and TotalBlocks. The flags and counters
// are cleared together, as later marking adds to both.
void TPar2::ResetFoundBlocks() {
  FoundBlocks = 0;
  RecoveryBlocks = 0;
  VolumeCount = 0;
  KnownExponents.clear();
  m_exponents.clear();
  Volumes.clear();
  for (Tfileinfo &f : Files) {
    f.FoundCount = 0;
    f.Intact = false;
    std::fill(f.BlockFound.begin(), f.BlockFound.end(), 0);
  }
  ExtraFiles.clear();
  CandidatesBuilt = false; // the index is rebuilt from the cleared flags
}

// Counts only flags that were still clear, so blocks found earlier by a scan are not added twice.
// With 3 of 10 found it returns 7, and 0 on a second call.
int TPar2::markAllBlocks(Tfileinfo &File) {
  int marked = 0;
  for (size_t j = 0; j < File.BlockFound.size(); ++j) {
    if (!File.BlockFound[j]) {
      File.BlockFound[j] = 1;
      File.Seen = true;
      ++File.FoundCount;
      ++FoundBlocks;
      ++marked;
    }
  }
  return marked;
}

// False leaves the file under its present name, and the callers then do not call the entry intact.
bool TPar2::takeName(const Tfileinfo &File, const QString &FilePath) {
  // The file system and the par2 program are case-sensitive: a file found
  // under another case of its name gets the set's spelling too.
  if (File.Name == Par2BaseName(FilePath)) {
    return true;
  }
  const QString target = Par2PathInFolder(Par2FolderOf(FilePath), File.Name);
  if (target.isEmpty() || (MayTakeName && !MayTakeName(File.Name))) {
    return false;
  }
  if (!renameNoReplace(FilePath, target)) {
    return false;
  }
  // Said, so that a file the download brought under another name is found.
  logWithTag(LogTagPar2, false,
             QStringLiteral("%1 renamed to %2, its name in the set %3")
                 .arg(Par2BaseName(FilePath), File.Name, SetFileName),
             0);
  return true;
}

void TPar2::noteExtraFile(const QString &FilePath) {
  if (!ExtraFiles.contains(FilePath)) {
    ExtraFiles << FilePath;
  }
}

bool TPar2::makeIntact(Tfileinfo &File) {
  if (File.Intact) {
    return false;
  }
  File.Intact = true;
  File.Seen = true;
  return true;
}

// Goes through every entry, as several may match. The length is compared too, because the digest
// may have been taken before the file changed on disk. Blocks count even if the name cannot be
// taken; the file is then listed for the repair to read.
int TPar2::MarkFileByNameAndMD5(const TPar2Digest &MD5, const QString &FilePath,
                                bool *BecameIntact) {
  const QString name = Par2BaseName(FilePath);
  int marked = 0;
  bool became = false;
  if (!Par2DigestIsZero(MD5)) { // SFV entries carry a zero MD5 and must not match it
    for (Tfileinfo &f : Files) {
      if (f.MD5 == MD5 && f.Name.compare(name, Qt::CaseInsensitive) == 0 &&
          FindFileSize(FilePath) == f.Length) {
        marked += markAllBlocks(f);
        if (takeName(f, FilePath)) {
          // makeIntact stands first so that it still runs when an earlier entry has already set
          // became.
          became = makeIntact(f) || became;
        } else {
          noteExtraFile(FilePath);
        }
      }
    }
  }
  if (BecameIntact) {
    *BecameIntact = became;
  }
  return marked;
}

// Compares the first block's CRC, which for an SFV entry is that of the whole file.
int TPar2::MarkFileByNameAndCRC(quint32 CRC, const QString &FilePath, bool *BecameIntact) {
  const QString name = Par2BaseName(FilePath);
  int marked = 0;
  bool became = false;
  for (Tfileinfo &f : Files) {
    if (!f.BlockCRC.empty() && f.BlockCRC[0] == CRC &&
        f.Name.compare(name, Qt::CaseInsensitive) == 0) {
      const int n = markAllBlocks(f);
      if (n > 0) {
        // The matching CRC vouches for the content, so the size on disk becomes the entry's
        // length, which JudgeIntactAfterLoad compares later.
        f.Length = FindFileSize(FilePath);
        if (takeName(f, FilePath)) {
          became = makeIntact(f) || became;
        }
      }
      marked += n;
    }
  }
  if (BecameIntact) {
    *BecameIntact = became;
  }
  return marked;
}

// Stops at the first entry with this MD5, since one file can take only one name. A zero digest is
// refused because SFV entries all carry it.
int TPar2::MarkFileByMD5(const TPar2Digest &MD5, const QString &FilePath, bool *BecameIntact) {
  if (BecameIntact) {
    *BecameIntact = false;
  }
  if (Par2DigestIsZero(MD5)) {
    return 0;
  }
  for (Tfileinfo &f : Files) {
    if (f.MD5 != MD5) {
      continue;
    }
    if (FindFileSize(FilePath) != f.Length) {
      return 0; // the digest does not describe the file as it is now
    }
    const int marked = markAllBlocks(f);
    // Renamed only when its own file cannot come any more; otherwise its
    // blocks count where the repair can read them.
    if (takeName(f, FilePath)) {
      const bool became = makeIntact(f);
      if (BecameIntact) {
        *BecameIntact = became;
      }
    } else {
      noteExtraFile(FilePath);
    }
    return marked;
  }
  return 0;
}

// Needs the found counts and UnrarState already in place. The test for a positive BlockCount keeps
// an entry without checksums from passing as 0 of 0.
void TPar2::JudgeIntactAfterLoad() {
  // An extracted set's archives may be gone by its own clean-up: the blocks
  // found say that it was whole, as it was before the program ended.
  const bool extracted = UnrarState == 3;
  for (size_t i = 0; i < Files.size(); ++i) {
    Tfileinfo &f = Files[i];
    const QString path = FilePathOf(int(i));
    f.Intact =
        f.BlockCount > 0 && f.FoundCount == f.BlockCount &&
        (extracted || (!path.isEmpty() && FileExistsEx(path) && FindFileSize(path) == f.Length));
  }
}

// A set without files is not intact, so an empty or unloaded set cannot pass as complete.
bool TPar2::AllIntact() const {
  if (Files.empty()) {
    return false;
  }
  for (const Tfileinfo &f : Files) {
    if (!f.Intact) {
      return false;
    }
  }
  return true;
}

// A PAR2 set also passes AllIntact, because a full count of found blocks does not prove that each
// file is whole under its own name.
qint32 TPar2::Status() const {
  if (IsSfv) {
    return SfvSetStatus(FoundBlocks, TotalBlocks);
  }
  return Par2SetStatus(FoundBlocks, RecoveryBlocks, TotalBlocks, AllIntact());
}

// An index out of range gives an empty path, the same answer as for an unusable name, so callers
// need one test for both.
QString TPar2::FilePathOf(int FileIndex) const {
  if (FileIndex < 0 || FileIndex >= int(Files.size())) {
    return QString();
  }
  return Par2PathInFolder(Folder, Files[size_t(FileIndex)].Name);
}
