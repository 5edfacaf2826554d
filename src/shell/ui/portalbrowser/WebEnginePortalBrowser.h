#pragma once

#include "shell/ui/PortalBrowser.h"

#include <QTimer>
#include <QWebEngineView>

class PortalPage;
class QWebEngineLoadingInfo;

// The portal browser on Qt WebEngine: a view over a PortalPage.
class WebEnginePortalBrowser : public QWebEngineView, public PortalBrowser {
  Q_OBJECT
public:
  WebEnginePortalBrowser(QWidget *Parent, const PortalBrowserFactory::Setup &Setup);

  QWidget *widget() override { return this; }
  void load(const QUrl &Url) override;
  QUrl url() const override { return QWebEngineView::url(); }
  void SetWebFormField(const QString &Name, const QString &Value,
                       std::function<void(bool)> Done) override;
  void ClickWebFormButton(const QString &Caption, std::function<void(bool)> Done) override;

private:
  void loadingChanged(const QWebEngineLoadingInfo &Info);
  void loadNext();

  PortalPage *m_page;
  std::function<void(bool Ok)> m_loaded;
  // A load is under way, or its end not yet told.
  bool m_inFlight = false;
  // The page asked for while another load was under way.
  QUrl m_next;
  QTimer m_supersedeTimeout;
};

// The plugin's entry: makes the browsers.
class PortalBrowserPlugin : public QObject, public PortalBrowserFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID PortalBrowserFactory_iid)
  Q_INTERFACES(PortalBrowserFactory)
public:
  PortalBrowser *create(QWidget *Parent, const Setup &Setup) override {
    return new WebEnginePortalBrowser(Parent, Setup);
  }
};
