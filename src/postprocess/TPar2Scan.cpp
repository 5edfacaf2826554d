// The block scan of TPar2: finds a set's blocks inside a data file by a
// window of one block that slides byte by byte with a rolling CRC-32, each
// CRC hit confirmed by the block's MD5, and joins split pieces.
#include "foundation/Crc32.h"
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"
#include "foundation/Stream.h"
#include "postprocess/Par2BlockFiles.h"
#include "postprocess/Par2Names.h"
#include "postprocess/TPar2.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Large sequential reads keep the scan at the speed of the checksums.
constexpr qint64 ReadChunk = 8LL * 1024 * 1024;

class ScanInput {
public:
  explicit ScanInput(const QString &Path) : m_path(Path) {
    m_fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (m_fd >= 0) {
        ::close(m_fd);
      }
      throw EStreamError(QStringLiteral("Cannot open file \"%1\".").arg(Path));
    }
    m_size = st.st_size;
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~ScanInput() { ::close(m_fd); }
  ScanInput(const ScanInput &) = delete;
  ScanInput &operator=(const ScanInput &) = delete;

  qint64 size() const { return m_size; }

  // Reads exactly Count bytes at the current position (a short read raises).
  void read(char *Out, qint64 Count) {
    while (Count > 0) {
      const ssize_t n = ::read(m_fd, Out, size_t(Count));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        throw EStreamError(QStringLiteral("Read error in \"%1\".").arg(m_path));
      }
      Out += n;
      Count -= n;
      m_read += n;
    }
  }
  void readAt(qint64 Offset, char *Out, qint64 Count) {
    while (Count > 0) {
      const ssize_t n = ::pread(m_fd, Out, size_t(Count), off_t(Offset));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        throw EStreamError(QStringLiteral("Read error in \"%1\".").arg(m_path));
      }
      Out += n;
      Offset += n;
      Count -= n;
    }
  }
  qint64 readSoFar() const { return m_read; }

private:
  QString m_path;
  int m_fd = -1;
  qint64 m_size = 0;
  qint64 m_read = 0;
};

// The scan buffer's room for blocks of size S, before the padding behind it.
qint64 scanCapacity(qint64 S) {
  return qMax<qint64>(2 * S, S + ReadChunk);
}

quint32 blockCrc(const char *Data, qint64 Len) {
  return UpdateCRC32(0, Data, Len);
}

// The window slide: from the window at Bytes (whose CRC-32 is Crc) over the
// windows starting at Bytes + 1 .. Bytes + Steps, to the first one for
// which Hit(crc, k) holds; returns its k (0: none) and leaves its CRC (or
// the last window's) in Crc. Only windows whose CRC's prefix is in the map
// Bits (TIntegerList::PrefixBits) are given to Hit.
//
// The CRC runs as x = crc ^ M, the part that the window's length does not
// fix: one table step for the byte that enters and one window-table step
// for the byte that leaves. That step depends on the one before, so long
// slides run in four lanes over four quarters at once (each started with
// its window's own CRC), which the processor overlaps.
template <typename Hit>
qint64 slideWindow(const quint8 *Bytes, qint64 Steps, qint64 S, quint32 M, const quint32 *WT,
                   const quint32 *Bits, quint32 &Crc, Hit &&IsHit) {
  const quint32 *T = CRC32Table.data();
  constexpr int shift = 32 - TIntegerList::PrefixBitCount;
  auto mayHold = [Bits](quint32 c) { return (Bits[c >> (shift + 5)] >> ((c >> shift) & 31)) & 1u; };
  auto single = [&](qint64 from, qint64 to, quint32 x) -> qint64 {
    for (qint64 p = from; p < to; ++p) {
      x = T[(x ^ Bytes[p + S]) & 0xff] ^ (x >> 8) ^ WT[Bytes[p]];
      if (mayHold(x ^ M) && IsHit(x ^ M, p + 1)) [[unlikely]] {
        Crc = x ^ M;
        return p + 1;
      }
    }
    Crc = x ^ M;
    return 0;
  };
  const qint64 q = Steps / 4;
  if (q < 4 * S || q < 65536) {
    return single(0, Steps, Crc ^ M);
  }
  // Four lanes in plain variables, so that the four chains stay in
  // registers; the lanes are looked at only when the map lets one of them
  // through, and the first lane with a hit wins (the lanes after it hold
  // later windows).
  quint32 x0 = Crc ^ M;
  quint32 x1 = UpdateCRC32(0, Bytes + q, S) ^ M;
  quint32 x2 = UpdateCRC32(0, Bytes + 2 * q, S) ^ M;
  quint32 x3 = UpdateCRC32(0, Bytes + 3 * q, S) ^ M;
  qint64 hit[4] = {0, 0, 0, 0};
  quint32 hitCrc[4] = {0, 0, 0, 0};
  const qint64 q2 = 2 * q, q3 = 3 * q;
  for (const quint8 *p = Bytes, *end = Bytes + q; p < end; ++p) {
    x0 = T[(x0 ^ p[S]) & 0xff] ^ (x0 >> 8) ^ WT[p[0]];
    x1 = T[(x1 ^ p[q + S]) & 0xff] ^ (x1 >> 8) ^ WT[p[q]];
    x2 = T[(x2 ^ p[q2 + S]) & 0xff] ^ (x2 >> 8) ^ WT[p[q2]];
    x3 = T[(x3 ^ p[q3 + S]) & 0xff] ^ (x3 >> 8) ^ WT[p[q3]];
    if (mayHold(x0 ^ M) | mayHold(x1 ^ M) | mayHold(x2 ^ M) | mayHold(x3 ^ M)) [[unlikely]] {
      const qint64 t = p - Bytes + 1;
      const quint32 x[4] = {x0, x1, x2, x3};
      for (int lane = 0; lane < 4; ++lane) {
        const qint64 at = lane * q + t;
        if (hit[lane] == 0 && mayHold(x[lane] ^ M) && IsHit(x[lane] ^ M, at)) {
          hit[lane] = at;
          hitCrc[lane] = x[lane] ^ M;
        }
      }
      if (hit[0] != 0) {
        break; // nothing comes before it
      }
    }
  }
  for (int lane = 0; lane < 4; ++lane) {
    if (hit[lane] != 0) {
      Crc = hitCrc[lane];
      return hit[lane];
    }
  }
  return single(4 * q, Steps, x3); // the rest behind the last quarter
}

// Where the blocks of one piece sit in its joined file; used to carry the
// bytes at the piece's two ends (parts of blocks that straddle two pieces)
// into the joined file as well.
struct PieceLayout {
  int file = -1;
  qint64 base = 0; // offset in the joined file of the piece's first byte
  bool consistent = true;
  int firstBlock = -1, lastBlock = -1;
  qint64 firstOffset = 0, lastEnd = 0; // in the piece
};

} // namespace

void TPar2::BuildCandidates() {
  // Every block, found or not: a scan tells where each block of the file
  // stands (a file is intact only with all of them at their places), and
  // what it finds does not depend on which files came before it.
  Candidates.Clear();
  std::vector<std::tuple<quint32, qint32, qint32>> all;
  for (size_t i = 0; i < Files.size(); ++i) {
    const Tfileinfo &f = Files[i];
    for (size_t j = 0; j < f.BlockFound.size() && j < f.BlockCRC.size(); ++j) {
      all.emplace_back(f.BlockCRC[j], qint32(i), qint32(j));
    }
  }
  // The order TIntegerList.Add gives: keys ascending, and among equal keys
  // the entry added last first.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto &a, const auto &b) { return std::get<0>(a) < std::get<0>(b); });
  for (size_t lo = 0; lo < all.size();) {
    size_t hi = lo;
    while (hi < all.size() && std::get<0>(all[hi]) == std::get<0>(all[lo])) {
      ++hi;
    }
    std::reverse(all.begin() + qsizetype(lo), all.begin() + qsizetype(hi));
    lo = hi;
  }
  Candidates.Keys.reserve(all.size());
  for (const auto &[key, p1, p2] : all) {
    Candidates.Keys.push_back(key);
    Candidates.Payloads1.push_back(p1);
    Candidates.Payloads2.push_back(p2);
  }
}

void TPar2::ReleaseScanIndex() {
  Candidates = TIntegerList();
  CandidatesBuilt = false;
}

void TPar2::ComputeWindowMask() {
  std::vector<char> zeros(size_t(qMin<qint64>(SliceSize, ReadChunk)), 0);
  quint32 crc = 0;
  for (qint64 left = SliceSize; left > 0; left -= qint64(zeros.size())) {
    crc = UpdateCRC32(crc, zeros.data(), qMin<qint64>(left, qint64(zeros.size())));
  }
  WindowMask = crc;
  WindowReady.fill(false);
}

void TPar2::ComputeWindowEntry(quint8 b) {
  // SliceSize table steps with a zero byte multiply the register by
  // x^(8 * SliceSize) modulo the polynomial; zlib's combine operator does
  // that multiplication in constant time.
  const uLong op = crc32_combine_gen64(z_off64_t(SliceSize));
  WindowTable[b] = quint32(crc32_combine_op(uLong(CRC32Table[b]), 0, op));
  WindowReady[b] = true;
}

bool TPar2::BlocksInPlace(int FileIndex) const {
  const QString path = FilePathOf(FileIndex);
  if (path.isEmpty() || SliceSize <= 0 || SliceSize > MaxSliceSize) {
    return false;
  }
  const Tfileinfo &f = Files[size_t(FileIndex)];
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() != f.Length) {
    return false;
  }
  QByteArray block(SliceSize, Qt::Uninitialized);
  for (int j = 0; j < f.BlockCount; ++j) {
    const qint64 n = file.read(block.data(), SliceSize);
    if (n < 0 || (n < SliceSize && j + 1 < f.BlockCount)) {
      return false;
    }
    std::memset(block.data() + n, 0, size_t(SliceSize - n)); // the last block's padding
    if (blockCrc(block.constData(), SliceSize) != f.BlockCRC[size_t(j)] ||
        Par2Md5(block.constData(), size_t(SliceSize)) != f.BlockMD5[size_t(j)]) {
      return false;
    }
  }
  return true;
}

void TPar2::ScanFile(const QString &FilePath, TPar2LoadResult &Result) {
  PredictValid = false;
  Result.Added = 0;
  Result.Blocks = 0;
  Result.Success = false;
  int found = 0;
  const QString scannedName = Par2BaseName(FilePath);
  const QString folder = Par2FolderOf(FilePath);
  if (Par2IsWorkFile(FilePath)) {
    return; // still being written: its bytes say nothing yet
  }

  if (IsSfv) {
    ScanInput in(FilePath);
    if (in.size() > 0) {
      std::vector<char> piece(32768);
      quint32 crc = 0;
      for (qint64 left = in.size(); left > 0;) {
        const qint64 n = qMin<qint64>(left, qint64(piece.size()));
        in.read(piece.data(), n);
        crc = UpdateCRC32(crc, piece.data(), n);
        left -= n;
      }
      for (Tfileinfo &f : Files) {
        if (!f.BlockCRC.empty() && f.BlockCRC[0] == crc &&
            f.Name.compare(scannedName, Qt::CaseInsensitive) == 0 && !f.BlockFound[0]) {
          f.Length = in.size();
          f.Seen = true;
          f.Intact = true; // the whole file's CRC-32
          f.BlockFound[0] = 1;
          Result.Blocks = f.BlockCount;
          ++f.FoundCount;
          ++FoundBlocks;
          ++found;
        }
      }
    }
    Result.Added = found;
    Result.Success = found > 0;
    return;
  }
  if (SliceSize <= 0 || SliceSize > MaxSliceSize) {
    return;
  }

  const qint64 S = SliceSize;
  bool writeOk = true;
  if (!CandidatesBuilt || Candidates.FirstIndex.empty()) {
    ComputeWindowMask();
    CandidatesBuilt = true;
    BuildCandidates();
    Candidates.BuildIndex();
  }
  for (int b = 0; b < 256; ++b) {
    if (!WindowReady[size_t(b)]) {
      ComputeWindowEntry(quint8(b));
    }
  }

  ScanInput in(FilePath);
  const qint64 fileSize = in.size();
  if (fileSize == 0) {
    return;
  }
  // Buffer of at least two blocks, or of the whole file when it is smaller;
  // W is the window start, valid the end of the bytes read; behind them
  // zeros, so windows past the end are padded. The allocation reaches S + 1
  // bytes behind the capacity, so that the slide may read the entering byte
  // of every window up to the file's end.
  const qint64 capacity = qMin(scanCapacity(S), fileSize);
  const qint64 allocated = capacity + S + 1;
  // Not cleared: every byte a window reads was read from the file, or lies
  // behind its end, which the last refill clears (no window reads more
  // than S + 1 bytes behind the end).
  const std::unique_ptr<char[]> buffer(new char[size_t(allocated)]);
  char *buf = buffer.get();
  qint64 valid = 0;
  qint64 W = 0;
  qint64 pos = 0;
  auto refill = [&]() {
    const qint64 room = capacity - valid;
    const qint64 n = qMin<qint64>(room, fileSize - in.readSoFar());
    if (n > 0) {
      in.read(buf + valid, n);
      valid += n;
    }
    if (in.readSoFar() >= fileSize) {
      std::memset(buf + valid, 0, size_t(qMin(allocated - valid, S + 1)));
    }
  };
  // Makes Need bytes from W available (read or zero padding).
  auto ensure = [&](qint64 Need) {
    if (W + Need <= valid || in.readSoFar() >= fileSize) {
      return;
    }
    std::memmove(buf, buf + W, size_t(valid - W));
    valid -= W;
    W = 0;
    refill();
  };

  const QString scannedPath = FilePath;
  PieceLayout piece;
  TLongwordarray c1, c2;
  quint32 blockCrcKey = 0; // the CRC of the window being examined

  // The set's file this one is by its name (exactly, else without regard
  // to case), and for every file of the scanned file's length which of its
  // blocks stood at their own place: a file is an intact copy of a set file
  // only when all of them do.
  int own = -1;
  for (size_t i = 0; i < Files.size(); ++i) {
    if (Files[i].Name == scannedName) {
      own = int(i);
      break;
    }
    if (own < 0 && Files[i].Name.compare(scannedName, Qt::CaseInsensitive) == 0) {
      own = int(i);
    }
  }
  std::vector<std::vector<bool>> inPlace(Files.size());
  std::vector<int> inPlaceCount(Files.size(), 0);
  int lastFoundFile = -1; // the set file of the last block this scan found
  for (size_t i = 0; i < Files.size(); ++i) {
    if (Files[i].Length == fileSize && Files[i].BlockCount > 0) {
      inPlace[i].assign(size_t(Files[i].BlockCount), false);
    }
  }

  auto examine = [&](qint64 X, qint64 XPos, const qint32 *predicted) -> bool {
    const TPar2Digest md5 = Par2Md5(buf + X, size_t(S));
    bool matched = false;
    int chosenFile = -1, chosenBlock = -1, chosenRank = 3;
    int placedFile = -1, placedBlock = -1; // a block found before, at its place here
    auto consider = [&](int i, int j) {
      const Tfileinfo &f = Files[size_t(i)];
      if (f.BlockMD5[size_t(j)] != md5) {
        return;
      }
      matched = true;
      const bool atItsPlace = qint64(j) * S == XPos;
      if (atItsPlace && !inPlace[size_t(i)].empty() && !inPlace[size_t(i)][size_t(j)]) {
        inPlace[size_t(i)][size_t(j)] = true;
        ++inPlaceCount[size_t(i)];
      }
      if (f.BlockFound[size_t(j)]) {
        if (atItsPlace) {
          placedFile = i;
          placedBlock = j;
        }
        return;
      }
      // One block per place, as par2 counts and can use: a window whose data
      // several blocks share (a block's twin, blocks of zeros, a truncated
      // file's zero-padded end) supplies one of them, at its own place when
      // it can.
      const int rank = i == own ? (atItsPlace ? 0 : 1) : 2;
      if (rank < chosenRank) {
        chosenRank = rank;
        chosenFile = i;
        chosenBlock = j;
      }
    };
    // The predicted block alone decides only while it is new or at its
    // place; a block found before elsewhere leaves the window to the others
    // of its content.
    const bool onlyPredicted =
        predicted && (!Files[size_t(predicted[0])].BlockFound[size_t(predicted[1])] ||
                      qint64(predicted[1]) * S == XPos);
    if (onlyPredicted) {
      consider(predicted[0], predicted[1]);
    } else {
      c1.clear();
      c2.clear();
      Candidates.FindAll(blockCrcKey, c1, c2);
      for (size_t k = 0; k < c1.size(); ++k) {
        consider(int(c1[k]), int(c2[k]));
      }
    }
    if (chosenFile < 0) {
      // Nothing new here; a file scanned again still goes block by block.
      if (placedFile >= 0 && placedBlock + 2 <= Files[size_t(placedFile)].BlockCount) {
        PredictValid = true;
        PredictFile = placedFile;
        PredictBlock = placedBlock + 1;
      }
      return matched;
    }
    const int i = chosenFile, j = chosenBlock;
    Tfileinfo &f = Files[size_t(i)];
    if (j + 2 <= f.BlockCount) {
      PredictValid = true;
      PredictFile = i;
      PredictBlock = j + 1;
    }
    const bool isPiece = IsSplitPiece(scannedPath, f.Name);
    const QString target = isPiece ? Par2PathInFolder(folder, f.Name) : QString();
    if (isPiece && !f.JoinTarget) {
      f.JoinTarget = !target.isEmpty() && !IsSameFile(target, scannedPath) &&
                     CreateJoinTarget(target, f.Length);
    }
    if (f.JoinTarget) {
      // Never into the file being read: on this system nothing would stop it.
      if (writeOk) {
        writeOk = isPiece && !target.isEmpty() && !IsSameFile(target, scannedPath) &&
                  WriteBlockToTarget(target, j, f.BlockCount, buf + X, S, f.Length);
      }
      if (isPiece) {
        const qint64 base = qint64(j) * S - XPos;
        if (piece.file < 0) {
          piece.file = i;
          piece.base = base;
          piece.firstBlock = j;
          piece.firstOffset = XPos;
        } else if (piece.file != i || piece.base != base) {
          piece.consistent = false;
        }
        piece.lastBlock = j;
        piece.lastEnd = qMin<qint64>(XPos + S, fileSize);
      }
    } else {
      writeOk = false;
    }
    f.BlockFound[size_t(j)] = 1;
    f.Seen = true;
    Result.Blocks = f.BlockCount;
    ++f.FoundCount;
    ++FoundBlocks;
    ++found;
    lastFoundFile = i;
    return true;
  };

  refill();
  bool lastMatched = false;
  // First window.
  quint32 crc = blockCrc(buf + W, S);
  blockCrcKey = crc;
  {
    int b0 = 0, e0 = 0;
    Candidates.Range(crc, b0, e0);
    if (e0 > b0 && examine(W, pos, nullptr)) {
      W += S;
      pos += S;
      lastMatched = true;
    }
  }
  const quint32 M = WindowMask;
  while (pos < fileSize) {
    if (lastMatched) {
      ensure(S + 1);
      crc = blockCrc(buf + W, S);
      blockCrcKey = crc;
      bool hit;
      if (PredictValid && Files[size_t(PredictFile)].BlockCRC[size_t(PredictBlock)] == crc) {
        const qint32 predicted[2] = {PredictFile, PredictBlock};
        PredictValid = false;
        hit = examine(W, pos, predicted);
      } else {
        PredictValid = false;
        int b0 = 0, e0 = 0;
        Candidates.Range(crc, b0, e0);
        hit = e0 > b0 && examine(W, pos, nullptr);
      }
      if (hit) {
        W += S;
        pos += S;
      } else {
        lastMatched = false;
      }
      continue;
    }
    // Slide byte by byte until a CRC hits a candidate.
    ensure(S + 1);
    qint64 steps = qMin<qint64>(valid - W - S, fileSize - pos);
    if (in.readSoFar() >= fileSize) {
      steps = fileSize - pos; // the rest of the buffer is zero padding
    }
    steps = qMax<qint64>(steps, 1);
    const qint64 last = fileSize - pos; // a window must start inside the file
    const qint64 k =
        slideWindow(reinterpret_cast<const quint8 *>(buf + W), steps, S, M, WindowTable.data(),
                    Candidates.PrefixBits.data(), crc, [&](quint32 c, qint64 at) {
                      if (at >= last) {
                        return false;
                      }
                      int b0 = 0, e0 = 0;
                      Candidates.Range(c, b0, e0);
                      return e0 > b0;
                    });
    const bool hit = k > 0;
    W += hit ? k : steps;
    pos += hit ? k : steps;
    if (hit) {
      blockCrcKey = crc;
      if (examine(W, pos, nullptr)) {
        W += S;
        pos += S;
        lastMatched = true;
      }
    }
  }

  // The bytes at the two ends of a piece belong to blocks that straddle two
  // pieces; carry them into the joined file too, then check those blocks
  // there, so that a boundary block is not lost when the pieces go.
  if (writeOk && found > 0 && piece.file >= 0 && piece.consistent) {
    Tfileinfo &f = Files[size_t(piece.file)];
    const QString target = Par2PathInFolder(folder, f.Name);
    // Only into blocks not found yet: a found block of the joined file
    // already holds its checked bytes.
    auto copyRange = [&](qint64 From, qint64 To) {
      if (To <= From) {
        return true;
      }
      if (piece.base + From < 0 || piece.base + To > f.Length) {
        return false;
      }
      std::vector<char> bytes(size_t(To - From));
      in.readAt(From, bytes.data(), To - From);
      QFile out(target);
      if (!out.open(QIODevice::ReadWrite) || out.size() != f.Length) {
        return false;
      }
      for (qint64 at = From; at < To;) {
        const qint64 dest = piece.base + at;
        const qint64 block = dest / S;
        const qint64 end = qMin<qint64>(To, (block + 1) * S - piece.base);
        if (block < f.BlockCount && !f.BlockFound[size_t(block)]) {
          if (!out.seek(dest) || out.write(bytes.data() + (at - From), end - at) != end - at) {
            return false;
          }
        }
        at = end;
      }
      return true;
    };
    writeOk = copyRange(0, piece.firstOffset) && copyRange(piece.lastEnd, fileSize);
    for (const int j : {piece.firstBlock - 1, piece.lastBlock + 1}) {
      if (!writeOk || j < 0 || j >= f.BlockCount || f.BlockFound[size_t(j)]) {
        continue;
      }
      QFile joined(target);
      if (!joined.open(QIODevice::ReadOnly) || !joined.seek(qint64(j) * S)) {
        continue;
      }
      QByteArray block = joined.read(S);
      block.append(QByteArray(S - block.size(), '\0'));
      if (blockCrc(block.constData(), S) == f.BlockCRC[size_t(j)] &&
          Par2Md5(block.constData(), size_t(S)) == f.BlockMD5[size_t(j)]) {
        f.BlockFound[size_t(j)] = 1;
        f.Seen = true;
        ++f.FoundCount;
        ++FoundBlocks;
        ++found;
      }
    }
  }

  // What the scanned file is now: an intact copy of a set file (which may
  // take that file's name), a piece whose blocks all went into its joined
  // file, or a file whose blocks the repair must be given.
  int copyOf = -1;
  for (size_t i = 0; i < Files.size(); ++i) {
    if (!inPlace[i].empty() && inPlaceCount[i] == Files[i].BlockCount &&
        (copyOf < 0 || int(i) == own)) {
      copyOf = int(i);
    }
  }
  bool intactChanged = false;
  // A joined file with all its blocks found is intact once each of them is
  // read back at its place there.
  if (piece.file >= 0) {
    Tfileinfo &joined = Files[size_t(piece.file)];
    if (joined.JoinTarget && !joined.Intact && joined.FoundCount == joined.BlockCount &&
        BlocksInPlace(piece.file)) {
      intactChanged = makeIntact(joined);
    }
  }
  if (writeOk && found > 0) {
    QFile::remove(FilePath); // every block it held is in its joined file
  } else if (copyOf >= 0 && (copyOf == own || !Files[size_t(copyOf)].Intact) &&
             takeName(Files[size_t(copyOf)], FilePath)) {
    intactChanged = makeIntact(Files[size_t(copyOf)]);
  } else {
    if (own >= 0 && Files[size_t(own)].Name == scannedName && Files[size_t(own)].Intact) {
      // Its own file, scanned again and no longer as described.
      Files[size_t(own)].Intact = false;
      Files[size_t(own)].Seen = true;
      intactChanged = true;
    }
    // A damaged file under a name the set does not know takes the name of
    // the file its last block found belongs to, when that file is not there
    // and cannot come any more: the repair then mends it in place.
    const bool renamed = found > 0 && own < 0 && lastFoundFile >= 0 &&
                         !Files[size_t(lastFoundFile)].Intact &&
                         takeName(Files[size_t(lastFoundFile)], FilePath);
    if (found > 0 && !renamed && (own < 0 || Files[size_t(own)].Name != scannedName)) {
      noteExtraFile(FilePath); // par2 reads only the set's own files
    }
  }
  Result.Added = found;
  Result.Success = found > 0 || intactChanged;
}
