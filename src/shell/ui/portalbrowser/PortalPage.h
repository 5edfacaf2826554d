#pragma once

#include <QList>
#include <QSslCertificate>
#include <QWebEnginePage>

#include <functional>

class QWebEngineCertificateError;

// A page of the provider's portal in a pane: silent (scripts raise no
// dialogs), and its TLS peer verified against the program's trusted CAs (the
// system's store plus SSL_CERT_FILE, as Trusted gives them), as every other
// connection of the program. The form helpers act on the page's current
// document.
class PortalPage : public QWebEnginePage {
  Q_OBJECT
public:
  PortalPage(std::function<QList<QSslCertificate>()> Trusted, QObject *parent = nullptr);

  // Puts value into the first element called name in any form of the
  // document; done(false) when the document has no form or no such element.
  void SetWebFormField(const QString &name, const QString &value, std::function<void(bool)> done);
  // Clicks every element of the document's first form whose name and value
  // equal caption and whose type is "submit"; done(true) when one was.
  void ClickWebFormButton(const QString &caption, std::function<void(bool)> done);

protected:
  void javaScriptAlert(const QUrl &, const QString &) override {}
  bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
  bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override {
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                const QString &) override {}

private:
  void runScript(const QString &function, const QStringList &arguments,
                 std::function<void(bool)> done);
  void certificateFailed(const QWebEngineCertificateError &error);

  std::function<QList<QSslCertificate>()> m_trusted;
};
