#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

// Line walk over an article body in memory: LF ends a line and CR is dropped
// wherever it stands (so CR LF, LF and LF CR give the same lines). Lines are
// views into the body; only a line with a CR inside is copied.
class TArticleLines {
public:
  explicit TArticleLines(QByteArrayView Body)
      : m_pos(Body.data()), m_end(Body.data() + Body.size()) {}

  // The next line without its end; false at the end of the input.
  bool next(QByteArrayView &Line) {
    if (m_pos >= m_end)
      return false;
    const char *lf = static_cast<const char *>(std::memchr(m_pos, '\n', size_t(m_end - m_pos)));
    const char *stop = lf ? lf : m_end;
    const char *b = m_pos;
    m_pos = lf ? lf + 1 : m_end;
    const char *e = stop;
    while (e > b && e[-1] == '\r')
      --e;
    while (b < e && *b == '\r')
      ++b;
    if (b < e && std::memchr(b, '\r', size_t(e - b))) {
      m_scratch.clear();
      for (const char *p = b; p < e; ++p)
        if (*p != '\r')
          m_scratch.append(*p);
      Line = QByteArrayView(m_scratch);
    } else {
      Line = QByteArrayView(b, e - b);
    }
    return true;
  }

  // Bytes of the body not yet walked.
  qsizetype remaining() const { return m_end - m_pos; }

private:
  const char *m_pos;
  const char *m_end;
  QByteArray m_scratch;
};
