/*
 * Gathers bytes in m_buffer until a line end or the length limit; emitLine() then appends the text
 * to m_output or, when m_newLine is false, overwrites the last entry.
 */
#include "postprocess/ConsoleLineAssembler.h"

ConsoleLineAssembler::ConsoleLineAssembler(QStringList &output,
                                           std::function<void(const QString &)> onLine)
    : m_output(output), m_onLine(std::move(onLine)) {
  m_buffer.reserve(4096);
}

void ConsoleLineAssembler::feed(const char *data, qsizetype size) {
  for (qsizetype i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\n') {
      // For CR LF the CR has already emitted the text, so the LF finds an empty buffer and only
      // sets m_newLine.
      if (!m_buffer.isEmpty()) {
        emitLine();
      }
      m_newLine = true;
    } else if (c == '\r') {
      emitLine();
    } else {
      m_buffer.append(c);
      if (m_buffer.size() >= MaxLineLength) {
        m_newLine = true;
        emitLine();
        m_newLine = true;
      }
    }
  }
}

void ConsoleLineAssembler::emitLine() {
  const qsizetype zero = m_buffer.indexOf('\0');
  const QString text = QString::fromLocal8Bit(zero < 0 ? m_buffer : m_buffer.left(zero));
  if (m_newLine || m_output.isEmpty()) {
    m_output.append(text);
  } else {
    m_output.last() = text;
  }
  m_newLine = false;
  m_buffer.clear();
  if (m_onLine) {
    m_onLine(text);
  }
}
