/*
 * Lets the program work on a portal page from outside: fields are filled and buttons clicked by
 * small scripts run in the page, whose results come back asynchronously as a bool. Both form
 * helpers go through runScript, which joins a fixed function text with its arguments. Apart from
 * that, certificate errors of the page are decided here, by a second check against the CAs that
 * the constructor's callback supplies.
 */
#include "shell/ui/portalbrowser/PortalPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSslConfiguration>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>

namespace {

// The form helpers; their arguments arrive as one JSON array, so no text of
// ours or of the page is ever taken as script.
const char *const SetFieldScript = R"((function (a) {
  var forms = document.forms;
  if (!forms || forms.length === 0) return false;
  for (var f = 0; f < forms.length; ++f) {
    var elements = forms[f].elements;
    for (var i = 0; i < elements.length; ++i) {
      if (elements[i].name === a[0]) { elements[i].value = a[1]; return true; }
    }
  }
  return false;
}))";

// The elements are copied into an array first because form.elements is a live collection, which a
// click handler of the page could change during the loop.
const char *const ClickScript = R"((function (a) {
  var form = document.forms && document.forms[0];
  if (!form) return false;
  var clicked = false;
  var elements = Array.prototype.slice.call(form.elements);
  for (var i = 0; i < elements.length; ++i) {
    var e = elements[i];
    if (e.name === a[0] && e.type === "submit" && e.value === a[0]) { e.click(); clicked = true; }
  }
  return clicked;
}))";

} // namespace

// The default profile is shared, so cookies, and with them a login, are common to the pages that
// use it.
PortalPage::PortalPage(std::function<QList<QSslCertificate>()> Trusted, QObject *parent)
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), m_trusted(std::move(Trusted)) {
  connect(this, &QWebEnginePage::certificateError, this, &PortalPage::certificateFailed);
}

void PortalPage::SetWebFormField(const QString &name, const QString &value,
                                 std::function<void(bool)> done) {
  runScript(QString::fromLatin1(SetFieldScript), {name, value}, std::move(done));
}

void PortalPage::ClickWebFormButton(const QString &caption, std::function<void(bool)> done) {
  runScript(QString::fromLatin1(ClickScript), {caption}, std::move(done));
}

// Builds a call such as (function (a) {...})(["nick","bob"]), where a[0] is "nick" and a[1] is
// "bob". The answer comes after this method has returned; done is not called if the page is gone
// by then, and may be empty when the caller needs no result.
void PortalPage::runScript(const QString &function, const QStringList &arguments,
                           std::function<void(bool)> done) {
  const QByteArray json =
      QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
  QPointer<PortalPage> self(this);
  runJavaScript(function + QLatin1Char('(') + QString::fromUtf8(json) + QLatin1Char(')'),
                [self, done = std::move(done)](const QVariant &result) {
                  if (self && done) {
                    done(result.toBool());
                  }
                });
}

void PortalPage::certificateFailed(const QWebEngineCertificateError &error) {
  // The browser knows only the system's store; a chain that a CA of ours
  // vouches for (and that names the host) is as good as one it trusts.
  QWebEngineCertificateError copy = error;
  // Only an unknown issuer gets a second check; other errors, such as an expired certificate or a
  // wrong host name, go straight to the rejection at the end.
  if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
      error.isOverridable()) {
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    // QSslCertificate::verify takes its CAs from the default configuration, so they have to be put
    // there before the call; an empty error list means that the chain and the host name passed.
    trusted.setCaCertificates(m_trusted ? m_trusted() : QList<QSslCertificate>());
    QSslConfiguration::setDefaultConfiguration(trusted);
    if (QSslCertificate::verify(error.certificateChain(), error.url().host()).isEmpty()) {
      copy.acceptCertificate();
      return;
    }
  }
  copy.rejectCertificate();
}
