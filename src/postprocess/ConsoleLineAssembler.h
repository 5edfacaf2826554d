#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Splits a console program's output into lines. CR ends the text shown so
// far: a progress text ended by CR is replaced by the next one until a line
// end comes. LF ends a line for good (the next text starts a new line); a
// text ended by LF alone is a line of its own, since programs on this system
// end their lines with LF only. A line holds at most MaxLineLength bytes; a
// zero byte cuts the line's text there.
class ConsoleLineAssembler {
public:
  static constexpr int MaxLineLength = 65280;

  // output receives the lines (the last one may be rewritten); onLine, when
  // set, is called with every emitted text.
  explicit ConsoleLineAssembler(QStringList &output,
                                std::function<void(const QString &)> onLine = {});

  void feed(const char *data, qsizetype size);
  void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
  // The end of the output: emits what the buffer holds, even when empty.
  void finish() { emitLine(); }

private:
  void emitLine();

  QStringList &m_output;
  std::function<void(const QString &)> m_onLine;
  QByteArray m_buffer;
  bool m_newLine = true;
};
