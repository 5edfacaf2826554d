#pragma once

#include "engine/decode/ArticleEncoding.h"
#include "engine/decode/LeadingDigest.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The assembly's side of the leading-parts hasher, part by part: the parts
// the hasher has digested are written but not fed to the file's MD5 again,
// provided each decodes to the place, length and CRC-32 the hasher saw. The
// hasher goes on while the assembly writes those parts; at the first part it
// has not got to, the run is taken over and the MD5 goes on from its digest
// (Resume). Should a part differ, the digest is lost and the assembly must
// read the file back. Ends the hasher's work on the file when destroyed.
class TLeadingTakeOver {
public:
  // Resume(Seed): feed the MD5 from here on, going on from Seed (null: from
  // the start, nothing was hashed).
  using TResume = std::function<void(const TMd5Context *Seed)>;
  TLeadingTakeOver(TLeadingDigest *Hasher, const QString &FileId, TArticleEncoding Encoding,
                   TResume Resume);
  ~TLeadingTakeOver();
  TLeadingTakeOver(const TLeadingTakeOver &) = delete;
  TLeadingTakeOver &operator=(const TLeadingTakeOver &) = delete;

  // The MD5 waits (nothing fed) until Resume is called.
  bool deferred() const { return m_pending; }
  // Before part N (1, 2, ... in turn).
  void before(int N);
  // After part N: missing, or written at Offset (the end of the bytes before
  // it was Expected) with Length bytes and CRC-32 Crc; InOrder as the sink
  // says.
  void after(bool Missing, qint64 Offset, qint64 Expected, qint64 Length, quint32 Crc,
             bool InOrder);
  // After the last part, before the MD5 is finished.
  void finish();
  // The digest does not describe the file: read it back.
  bool lost() const { return m_lost; }

private:
  void takeOver();
  void resume();

  TLeadingDigest *m_hasher;
  QString m_fileId;
  TArticleEncoding m_encoding;
  TResume m_resume;
  bool m_live = false;    // the hasher may still extend the run
  bool m_pending = false; // parts so far were hashed: the MD5 waits
  bool m_lost = false;
  std::unique_ptr<TLeadingRun> m_run; // taken over
  std::optional<TLeadingPart> m_expect;
  size_t m_checked = 0; // parts that matched the run
};
