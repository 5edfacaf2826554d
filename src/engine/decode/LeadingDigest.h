#pragma once

#include "engine/decode/ArticleEncoding.h"
#include "engine/decode/Md5Context.h"

#include <QString>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

class TArticleCache;

// One part of a file's leading run: it lies right after the part before it.
struct TLeadingPart {
  qint64 Length = 0; // decoded bytes
  quint32 Crc = 0;   // CRC-32 of those bytes
};

// The MD5 of a file's parts 1 .. Parts.size(), decoded and joined without a
// gap from offset 0, as the leading-parts hasher computed it.
struct TLeadingRun {
  TArticleEncoding Encoding = TArticleEncoding::Unknown;
  TMd5Context Md5;
  std::vector<TLeadingPart> Parts;
  qint64 Bytes = 0; // the end of the run
};

// The leading-parts hasher: while a file still downloads, a low-priority
// thread decodes the file's consecutive cached parts from part 1 on (the
// same decoder as the assembly, into its own reusable buffer), feeds their
// bytes to the file's MD5 and keeps only a few numbers per part. When the
// decoder thread assembles the file it takes the run over, so that MD5 (the
// slowest step of an assembly, one core for one stream) is mostly done by
// then. The bodies are shared with the cache, never copied, and are held
// only while one part is hashed.
//
// A file's run ends for good at a part that does not follow exactly on the
// part before it (a yEnc begin= that jumps or goes back, an empty part) or
// whose first part is not encoded; it waits at a part that is not cached
// yet. Parts already written to their part files are not read back: the run
// simply waits there, and the assembly hashes the rest itself.
//
//   TLeadingDigest hasher(cache);
//   hasher.start();
//   decoder.setLeadingDigest(&hasher);
//   ... decoder.stop(...); hasher.stop();   // before the cache is flushed
class TLeadingDigest {
public:
  explicit TLeadingDigest(TArticleCache &Cache);
  ~TLeadingDigest();
  TLeadingDigest(const TLeadingDigest &) = delete;
  TLeadingDigest &operator=(const TLeadingDigest &) = delete;

  // Starts listening to the cache and the thread (which lowers its own
  // scheduling priority).
  void start();
  // Stops listening, drops every file's state and joins the thread. Safe to
  // call more than once; TakeOver then finds nothing.
  void stop();

  // Part N of the file's run as hashed so far (decoded in Encoding); nullopt
  // when the run has not got there. The hasher goes on meanwhile, so the
  // decoder thread can write the parts it has hashed while it hashes the
  // next ones, and takes the run over at the first part it has not.
  std::optional<TLeadingPart> HashedPart(const QString &FileId, int N,
                                         TArticleEncoding Encoding) const;
  // The decoder thread's take-over: waits for a part of the file being
  // hashed right now, then hands over what was done (null when nothing) and
  // never looks at the file again until its entries are discarded.
  std::unique_ptr<TLeadingRun> TakeOver(const QString &FileId);

  // Waits until no file has a cached part waiting to be hashed; false after
  // TimeoutMs (for tests and the benchmarks).
  bool waitIdle(int TimeoutMs);
  // Files with a state kept; the thread's CPU seconds and the decoded bytes
  // it digested so far.
  int fileCount() const;
  double cpuSeconds() const;
  qint64 hashedBytes() const;

private:
  class TCore;
  TArticleCache &m_cache;
  std::shared_ptr<TCore> m_core;
  std::unique_ptr<QThread> m_thread;
};
