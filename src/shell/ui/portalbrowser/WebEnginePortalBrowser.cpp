#include "shell/ui/portalbrowser/WebEnginePortalBrowser.h"

#include "shell/ui/portalbrowser/PortalPage.h"

WebEnginePortalBrowser::WebEnginePortalBrowser(QWidget *Parent,
                                               const PortalBrowserFactory::Setup &Setup)
    : QWebEngineView(Parent), m_page(new PortalPage(Setup.Trusted, this)) {
  setObjectName(Setup.ObjectName);
  setPage(m_page);
  if (Setup.Loaded)
    connect(m_page, &QWebEnginePage::loadFinished, this, Setup.Loaded);
}

void WebEnginePortalBrowser::SetWebFormField(const QString &Name, const QString &Value,
                                             std::function<void(bool)> Done) {
  m_page->SetWebFormField(Name, Value, std::move(Done));
}

void WebEnginePortalBrowser::ClickWebFormButton(const QString &Caption,
                                                std::function<void(bool)> Done) {
  m_page->ClickWebFormButton(Caption, std::move(Done));
}
