#pragma once

#include "support/TestWaits.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QTcpSocket>

#include <cstdint>
#include <vector>

// A blocking line client over a QTcpSocket (or QSslSocket) for the news
// server's own tests: raw lines exactly as they arrive, no unstuffing.
class NewsServerTestClient {
public:
  explicit NewsServerTestClient(QTcpSocket &socket) : m_socket(socket) {}

  // The next line without its CR LF; empty with ok false on time-out or close.
  QByteArray readLine(int timeoutMs = 10000, bool *ok = nullptr) {
    const QDeadlineTimer deadline(testWaitMs(timeoutMs));
    for (;;) {
      const qsizetype end = m_buffer.indexOf("\r\n", m_start);
      if (end >= 0) {
        const QByteArray line = m_buffer.mid(m_start, end - m_start);
        m_start = end + 2;
        if (ok != nullptr) {
          *ok = true;
        }
        return line;
      }
      if (!fill(deadline)) {
        if (ok != nullptr) {
          *ok = false;
        }
        return QByteArray();
      }
    }
  }

  QByteArray command(const QByteArray &line, int timeoutMs = 5000) {
    send(line);
    return readLine(timeoutMs);
  }

  void send(const QByteArray &line) {
    m_socket.write(line + "\r\n");
    m_socket.flush();
  }

  // The lines of a multi-line reply up to (not including) the "." line, as
  // sent (still dot-stuffed). timeoutMs bounds the silence before each line;
  // complete (when given) tells whether the "." line came, so a time-out or a
  // close is not mistaken for a short reply.
  QList<QByteArray> readBlock(int timeoutMs = 10000, bool *complete = nullptr) {
    QList<QByteArray> lines;
    for (;;) {
      bool ok = false;
      const QByteArray line = readLine(timeoutMs, &ok);
      if (!ok || line == ".") {
        if (complete != nullptr) {
          *complete = ok;
        }
        return lines;
      }
      lines << line;
    }
  }

  static QList<QByteArray> unstuff(QList<QByteArray> lines) {
    for (QByteArray &line : lines) {
      if (line.startsWith("..")) {
        line.remove(0, 1);
      }
    }
    return lines;
  }

  // Everything until the peer closes (or the time-out); true when it closed.
  bool readUntilClosed(QByteArray &all, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(testWaitMs(timeoutMs));
    all = m_buffer.mid(m_start);
    m_buffer.clear();
    m_start = 0;
    for (;;) {
      if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
        return true;
      }
      if (deadline.hasExpired()) {
        return false;
      }
      m_socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
      all += m_socket.readAll();
    }
  }

  // True when nothing at all arrives within ms (not scaled).
  bool staysSilent(int ms) {
    if (m_start < m_buffer.size()) {
      return false;
    }
    m_socket.waitForReadyRead(ms);
    m_buffer += m_socket.readAll();
    return m_start == m_buffer.size();
  }

private:
  bool fill(const QDeadlineTimer &deadline) {
    if (m_socket.bytesAvailable() == 0) {
      if (deadline.hasExpired() ||
          !m_socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
        return false;
      }
    }
    // Drop the lines already read before appending (one move per read, not per line).
    m_buffer.remove(0, m_start);
    m_start = 0;
    m_buffer += m_socket.readAll();
    return true;
  }

  QTcpSocket &m_socket;
  QByteArray m_buffer;
  qsizetype m_start = 0; // where the unread part of m_buffer begins
};

// Decodes the yEnc data lines of a (unstuffed) body: the bytes and the
// pcrc32 (or, for a single part, crc32) value of its =yend line.
struct DecodedYenc {
  QByteArray data;
  QByteArray yendCrc;
};

inline DecodedYenc decodeYencBody(const QList<QByteArray> &lines) {
  DecodedYenc result;
  for (const QByteArray &line : lines) {
    if (line.startsWith("=ybegin") || line.startsWith("=ypart")) {
      continue;
    }
    if (line.startsWith("=yend")) {
      const QByteArray key = line.contains(" pcrc32=") ? " pcrc32=" : " crc32=";
      result.yendCrc = line.mid(line.indexOf(key) + key.size(), 8);
      continue;
    }
    for (qsizetype i = 0; i < line.size(); ++i) {
      auto c = static_cast<std::uint8_t>(line[i]);
      if (c == '=' && i + 1 < line.size()) {
        c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(line[++i]) - 64);
      }
      result.data += static_cast<char>(static_cast<std::uint8_t>(c - 42));
    }
  }
  return result;
}
