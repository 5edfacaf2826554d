/*
 * Asks the web service for its version and compares the answer with this program's own. start sets
 * m_running and sends the request; the requestDone handler clears it, lets ReadVersionAnswer judge
 * the reply and emits answered.
 */
#include "shell/VersionCheck.h"

#include <QUrl>

namespace {

// A decimal number with nothing around it (no sign, no blank, no "$").
bool readNumber(const QByteArray &text, qint64 *value) {
  // Nine digits at most, so the conversion cannot overflow.
  if (text.isEmpty() || text.size() > 9) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  *value = text.toLongLong();
  return true;
}

} // namespace

VersionCheck::VersionCheck(HttpClient &client, QObject *parent)
    : QObject(parent), m_client(client) {
  connect(&m_client, &HttpClient::requestDone, this, [this](const HttpClient::Result &result) {
    // The client is handed in from outside, so a result that arrives while no check runs is
    // ignored.
    if (!m_running) {
      return;
    }
    // Cleared before answered is emitted, so a slot may call start again at once.
    m_running = false;
    VersionAnswer answer = ReadVersionAnswer(result.Status, result.Body);
    if (answer.kind == VersionAnswer::NoAnswer) {
      answer.failure = result.Status > 0 || result.Error.isEmpty()
                           ? QStringLiteral("HTTP status %1").arg(result.Status)
                           : result.Error;
    }
    emit answered(answer);
  });
}

bool VersionCheck::start() {
  if (m_running || m_base.isEmpty()) {
    return false; // without a service address nothing is asked
  }
  QString base = m_base;
  if (!base.endsWith(QLatin1Char('/'))) {
    base += QLatin1Char('/');
  }
  // Set before the signal, so a slot of started that calls start again is refused.
  m_running = true;
  emit started();
  m_client.Get(QUrl(base + QStringLiteral("rest/version/")), m_timeoutMs);
  return true;
}

VersionAnswer VersionCheck::ReadVersionAnswer(int status, const QByteArray &body) {
  VersionAnswer answer;
  if (status != 200) {
    return answer;
  }
  answer.kind = VersionAnswer::Unreadable;
  const qsizetype first = body.indexOf('.');
  const qsizetype second = first < 0 ? -1 : body.indexOf('.', first + 1);
  qint64 a = 0, b = 0, c = 0;
  if (second < 0 || !readNumber(body.left(first), &a) ||
      !readNumber(body.mid(first + 1, second - first - 1), &b) ||
      !readNumber(body.mid(second + 1), &c)) {
    return answer;
  }
  answer.version = QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c);
  // A lower part counts only when those before it are equal: against 0.39.23, 0.40.0 is newer and
  // 0.38.99 is not.
  const bool newer =
      a > Major || (a == Major && b > Minor) || (a == Major && b == Minor && c > Release);
  answer.kind = newer ? VersionAnswer::Newer : VersionAnswer::Current;
  return answer;
}
