#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QNetworkReply;

// The body of one web answer, collected piece by piece up to a limit: an
// answer that would pass it aborts its reply and counts as too large, so a
// huge or endless answer cannot fill memory.
class BoundedReplyBody {
public:
  void start(qint64 limit) {
    m_limit = limit;
    m_body.clear();
    m_tooLarge = false;
  }
  // Takes what the reply has now; false when nothing new came or the limit
  // was passed.
  bool take(QNetworkReply *reply);
  // Takes the rest when the reply finished.
  void finish(QNetworkReply *reply);
  bool tooLarge() const { return m_tooLarge; }
  QByteArray takeBody() {
    QByteArray out = std::move(m_body);
    m_body.clear();
    return out;
  }

  // Why the finished reply is no success: too large, the network layer's
  // error (the address's query left out: urlForLog) or a status other than
  // 200; empty on success, in the window's language. errorCode: the network
  // layer's error number; english, when given: the same reason for the log.
  QString failure(QNetworkReply *reply, int status, const QString &urlForLog, int &errorCode,
                  QString *english = nullptr) const;

private:
  qint64 m_limit = 0;
  QByteArray m_body;
  bool m_tooLarge = false;
};
