#pragma once

#include <QString>
#include <QStringList>

// The busy spinner on a search tab's Search button: every piece of an answer
// counts one; on the 36th the caption steps "--", "\", "|", "/" and round
// again. A caption that is none of the four is left as it is.
class SearchSpinner {
public:
  static QString busyCaption() { return QStringLiteral("--"); }
  void reset() { m_count = 0; }
  // The caption after one more piece of the answer.
  QString step(const QString &caption) {
    if (++m_count <= 35) {
      return caption;
    }
    m_count = 0;
    static const QStringList frames{QStringLiteral("--"), QStringLiteral("\\"), QStringLiteral("|"),
                                    QStringLiteral("/")};
    const qsizetype i = frames.indexOf(caption);
    return i < 0 ? caption : frames.at((i + 1) % frames.size());
  }

private:
  int m_count = 0;
};
