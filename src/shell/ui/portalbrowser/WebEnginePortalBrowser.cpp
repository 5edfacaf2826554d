#include "shell/ui/portalbrowser/WebEnginePortalBrowser.h"

#include "shell/ui/portalbrowser/PortalPage.h"

#include <QWebEngineLoadingInfo>

namespace {

// How long a page asked for waits for the one before it to end.
constexpr int SupersedeTimeoutMs = 3000;

} // namespace

WebEnginePortalBrowser::WebEnginePortalBrowser(QWidget *Parent,
                                               const PortalBrowserFactory::Setup &Setup)
    : QWebEngineView(Parent), m_page(new PortalPage(Setup.Trusted, this)), m_loaded(Setup.Loaded) {
  setObjectName(Setup.ObjectName);
  setPage(m_page);
  m_supersedeTimeout.setSingleShot(true);
  m_supersedeTimeout.setInterval(SupersedeTimeoutMs);
  connect(&m_supersedeTimeout, &QTimer::timeout, this, &WebEnginePortalBrowser::loadNext);
  connect(m_page, &QWebEnginePage::loadingChanged, this, &WebEnginePortalBrowser::loadingChanged);
}

void WebEnginePortalBrowser::load(const QUrl &Url) {
  // A load asked for while another one is under way (or its end is still to
  // be told) waits for that end: started at once, the browser may tell the
  // end of the old page as the end of the new one and never tell the new
  // one's, and the pane would act on the wrong page.
  if (m_inFlight || m_page->isLoading()) {
    m_next = Url;
    stop();
    m_supersedeTimeout.start();
    return;
  }
  QWebEngineView::load(Url);
}

void WebEnginePortalBrowser::loadingChanged(const QWebEngineLoadingInfo &Info) {
  const bool started = Info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
  m_inFlight = started;
  if (started) {
    return;
  }
  if (!m_next.isEmpty()) {
    loadNext(); // the end of a page that was superseded: nobody waits for it
    return;
  }
  if (Info.status() == QWebEngineLoadingInfo::LoadStoppedStatus || !m_loaded) {
    return;
  }
  m_loaded(Info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

void WebEnginePortalBrowser::loadNext() {
  m_supersedeTimeout.stop();
  const QUrl next = m_next;
  m_next.clear();
  m_inFlight = false;
  if (!next.isEmpty()) {
    QWebEngineView::load(next);
  }
}

void WebEnginePortalBrowser::SetWebFormField(const QString &Name, const QString &Value,
                                             std::function<void(bool)> Done) {
  m_page->SetWebFormField(Name, Value, std::move(Done));
}

void WebEnginePortalBrowser::ClickWebFormButton(const QString &Caption,
                                                std::function<void(bool)> Done) {
  m_page->ClickWebFormButton(Caption, std::move(Done));
}
