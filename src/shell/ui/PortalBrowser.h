#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QWidget;

// The portal panes' browser, as the panes use it. It lives in a plugin of
// its own (Qt WebEngine is large to load, and only these panes need it), so
// this interface holds nothing of Qt WebEngine.
class PortalBrowser {
public:
  virtual ~PortalBrowser() = default;

  // The view: a child of the widget it was made for, which owns it (and
  // with it this object).
  virtual QWidget *widget() = 0;
  virtual void load(const QUrl &Url) = 0;
  // The page shown (empty before the first).
  virtual QUrl url() const = 0;
  // Puts Value into the first element called Name in any form of the
  // document; Done(false) when the document has no form or no such element.
  virtual void SetWebFormField(const QString &Name, const QString &Value,
                               std::function<void(bool)> Done) = 0;
  // Clicks every element of the document's first form whose name and value
  // equal Caption and whose type is "submit"; Done(true) when one was.
  virtual void ClickWebFormButton(const QString &Caption, std::function<void(bool)> Done) = 0;
};

// What the browser plugin offers.
class PortalBrowserFactory {
public:
  virtual ~PortalBrowserFactory() = default;

  struct Setup {
    QString ObjectName;
    // The program's trusted CAs (read when a chain needs them): a chain one
    // of them vouches for is accepted, as on every other connection.
    std::function<QList<QSslCertificate>()> Trusted;
    // After each page: loaded without an error.
    std::function<void(bool Ok)> Loaded;
  };
  // A browser whose view is a child of Parent: silent (scripts raise no
  // dialogs), its TLS peers checked against the system's store and Trusted.
  virtual PortalBrowser *create(QWidget *Parent, const Setup &Setup) = 0;
};

#define PortalBrowserFactory_iid "org.zendrik.PortalBrowserFactory/1"
Q_DECLARE_INTERFACE(PortalBrowserFactory, PortalBrowserFactory_iid)
