/*
 * Translates a finished English network error by working backwards from its wording. Each source
 * text in the table becomes a pattern; the first that fits yields the values that were filled in,
 * and these go into the translated sentence. That sentence comes from Qt through QtOwnTranslation,
 * or from LangText when Qt gives nothing. A text that fits no pattern is still shown, inside a
 * general failure message.
 */
#include "foundation/ui/NetworkReasonText.h"

#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/QtTextTranslator.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The network layer's texts as Qt writes them (its context and source
// text), and the program's words for each where Qt has no translation.
struct NetworkText {
  const char *context; // null: a text of the program's own
  const char *source;
  LangConst own;
};

// The finished text does not tell its context, so the order counts: the first source that fits
// decides which context Qt is asked for and which fallback is used. "Host not found" does not fit
// the first entry, whose placeholder needs at least one character between "Host " and " not
// found", so it goes on to the later entry.
constexpr NetworkText Texts[] = {
    {"QHttp", "Host %1 not found", LangConst::net_host_not_found},
    {"QHttp", "Connection refused", LangConst::net_connection_refused},
    {"QHttp", "Connection closed", LangConst::net_connection_closed},
    {"QHttp", "SSL handshake failed", LangConst::net_tls_failed},
    {"QHttp", "Too many redirects", LangConst::net_redirects},
    {"QHttp", "Insecure redirect", LangConst::net_redirects},
    {"QHttp", "Proxy requires authentication", LangConst::net_login_needed},
    {"QHttp", "Host requires authentication", LangConst::net_login_needed},
    {"QAbstractSocket", "Socket operation timed out", LangConst::net_timed_out},
    {"QAbstractSocket", "Connection timed out", LangConst::net_timed_out},
    {"QAbstractSocket", "Host not found", LangConst::net_host_unknown},
    {"QAbstractSocket", "Network unreachable", LangConst::net_unreachable},
    {"QHostInfoAgent", "Host not found", LangConst::net_host_unknown},
    {"QNativeSocketEngine", "Network unreachable", LangConst::net_unreachable},
    {"QNativeSocketEngine", "Host unreachable", LangConst::net_unreachable},
    {"QNativeSocketEngine", "Network operation timed out", LangConst::net_timed_out},
    {"QNativeSocketEngine", "Connection refused", LangConst::net_connection_refused},
    {"QNativeSocketEngine", "Connection reset by peer", LangConst::net_connection_closed},
    {"QNativeSocketEngine", "The remote host closed the connection",
     LangConst::net_connection_closed},
    {"QNetworkReplyHttpImpl", "Operation canceled", LangConst::net_canceled},
    {"QNetworkReplyImpl", "Operation canceled", LangConst::net_canceled},
    {"QNetworkReply", "Error transferring %1 - server replied: %2", LangConst::net_server_replied},
    {nullptr, "HTTP status %1", LangConst::rss_http_status},
};

// The values of the source text's %1, %2 when the text is that source text
// filled in; false when it is another.
bool filledFrom(const QString &source, const QString &text, QStringList *values) {
  static const QRegularExpression place(QStringLiteral("%[1-9]"));
  QString pattern = QStringLiteral("^");
  qsizetype from = 0;
  for (auto it = place.globalMatch(source); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // The fixed parts are escaped so that their punctuation is taken literally, and each
    // placeholder becomes a capture: "Host %1 not found" against "Host news not found" captures
    // "news".
    pattern += QRegularExpression::escape(source.mid(from, m.capturedStart() - from)) +
               QStringLiteral("(.+?)");
    from = m.capturedEnd();
  }
  // Anchored at both ends, a source text that is merely part of a longer message does not fit.
  pattern += QRegularExpression::escape(source.mid(from)) + QLatin1Char('$');
  const QRegularExpressionMatch m =
      QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text);
  if (!m.hasMatch()) {
    return false;
  }
  *values = m.capturedTexts().mid(1);
  return true;
}

} // namespace

QString NetworkReasonForWindow(const QString &english) {
  if (english.isEmpty() || LanguageManager.LanguageCode.isEmpty() ||
      LanguageManager.LanguageCode == QLatin1String("en")) {
    return english;
  }
  for (const NetworkText &t : Texts) {
    QStringList values;
    if (!filledFrom(QString::fromLatin1(t.source), english, &values)) {
      continue;
    }
    QString words = t.context ? QtOwnTranslation(t.context, t.source) : QString();
    if (words.isEmpty()) {
      words = LangText(t.own);
    }
    // Each arg call fills the lowest-numbered placeholder left, so the values must go in as %1,
    // then %2; the translation may still put %2 first in its sentence.
    for (const QString &value : values) {
      words = words.arg(value);
    }
    return words;
  }
  return LangText(LangConst::net_failed).arg(english);
}
