#include "engine/decode/LeadingTakeOver.h"

TLeadingTakeOver::TLeadingTakeOver(TLeadingDigest *Hasher, const QString &FileId,
                                   TArticleEncoding Encoding, TResume Resume)
    : m_hasher(Hasher), m_fileId(FileId), m_encoding(Encoding), m_resume(std::move(Resume)) {
  m_live = m_pending = m_hasher && m_encoding != TArticleEncoding::Unknown;
}

TLeadingTakeOver::~TLeadingTakeOver() {
  if (m_live)
    m_hasher->TakeOver(m_fileId); // the job ended early: the hasher lets go
}

void TLeadingTakeOver::before(int N) {
  m_expect.reset();
  if (!m_pending)
    return;
  if (m_live) {
    if ((m_expect = m_hasher->HashedPart(m_fileId, N, m_encoding)))
      return;
    takeOver(); // it may have finished part N meanwhile
  }
  if (m_run && size_t(N) <= m_run->Parts.size()) {
    m_expect = m_run->Parts[size_t(N) - 1];
    return;
  }
  resume(); // the run ends before part N
}

void TLeadingTakeOver::after(bool Missing, qint64 Offset, qint64 Expected, qint64 Length,
                             quint32 Crc, bool InOrder) {
  if (!m_expect)
    return;
  if (!Missing && Offset == Expected && Length == m_expect->Length && Crc == m_expect->Crc &&
      InOrder) {
    ++m_checked;
    return;
  }
  m_lost = true;
  m_pending = false;
  if (m_live)
    takeOver(); // dropped: the hasher leaves the file alone
}

void TLeadingTakeOver::finish() {
  if (!m_pending)
    return;
  if (m_live)
    takeOver();
  resume();
}

void TLeadingTakeOver::takeOver() {
  m_live = false;
  m_run = m_hasher->TakeOver(m_fileId);
  if (m_run && m_run->Encoding != m_encoding)
    m_run.reset();
}

void TLeadingTakeOver::resume() {
  m_pending = false;
  // Every part so far matched the run, so the run must end right here;
  // otherwise (the hasher was stopped, or its digest spoilt) it cannot be
  // used.
  const size_t hashed = m_run ? m_run->Parts.size() : 0;
  if (hashed != m_checked) {
    m_lost = true;
    return;
  }
  m_resume(m_run ? &m_run->Md5 : nullptr);
}
