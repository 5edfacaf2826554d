/*
 * Gathers a reply's bytes in take() while they arrive and in finish() at the end, then words the
 * outcome in failure(). Once m_tooLarge is set, no further bytes are taken until the next start().
 */
#include "foundation/BoundedReplyBody.h"

#include "foundation/LangConsts.h"

#include <QNetworkReply>

bool BoundedReplyBody::take(QNetworkReply *reply) {
  if (m_tooLarge) {
    return false;
  }
  const QByteArray piece = reply->readAll();
  // A body of exactly m_limit bytes is still accepted.
  if (m_body.size() + piece.size() > m_limit) {
    // Set before abort(), which can emit finished() at once and lead into finish().
    m_tooLarge = true;
    m_body.clear();
    reply->abort();
    return false;
  }
  m_body += piece;
  return !piece.isEmpty();
}

void BoundedReplyBody::finish(QNetworkReply *reply) {
  if (!m_tooLarge && reply->isOpen()) {
    const QByteArray rest = reply->readAll();
    if (m_body.size() + rest.size() > m_limit) {
      m_tooLarge = true;
      m_body.clear();
    } else {
      m_body += rest;
    }
  }
}

// errorCode is written only for the limit and for network errors; otherwise it keeps the caller's
// value.
QString BoundedReplyBody::failure(QNetworkReply *reply, int status, const QString &urlForLog,
                                  int &errorCode, QString *english) const {
  const auto both = [english](LangConst id, qint64 value) {
    if (english) {
      *english = LangEnglish(id).arg(value);
    }
    return LangText(id).arg(value);
  };
  // Comes first, because the abort gives the reply an error of its own that would hide this
  // reason.
  if (m_tooLarge) {
    errorCode = QNetworkReply::UnknownContentError;
    return both(LangConst::rss_answer_too_large, m_limit);
  }
  if (reply->error() != QNetworkReply::NoError) {
    errorCode = int(reply->error());
    // The error text may quote the address; keep its query out of the log.
    const QString text = reply->errorString().replace(reply->url().toString(), urlForLog);
    if (english) {
      *english = text; // the network layer's texts are English
    }
    return text;
  }
  if (status != 200) {
    return both(LangConst::rss_http_status, status);
  }
  if (english) {
    english->clear();
  }
  return {};
}
