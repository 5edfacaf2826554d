/*
 * Switches a stacked layout between a message label and the browser's view. openPage() first
 * builds the address, then has makeBrowser() obtain the browser, then loads the page; a failure at
 * either of the first two steps puts a message on the label and returns false. The browser is
 * created once and reused for later pages.
 */
#include "shell/ui/PortalPane.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/TextFormat.h"
#include "foundation/TrustedCertificates.h"
#include "shell/PortalPages.h"
#include "shell/ui/PortalBrowser.h"
#include "shell/ui/PortalBrowserLoader.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>

PortalPane::PortalPane(const QString &browserName, QWidget *parent)
    : QWidget(parent), m_browserName(browserName), m_source(&PortalBrowserLoader::factory),
      m_layout(new QStackedLayout(this)), m_missing(new QLabel(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_missing->setObjectName(browserName + QStringLiteral("_missing"));
  m_missing->setAlignment(Qt::AlignCenter);
  m_missing->setWordWrap(true);
  m_missing->setText(LangText(LangConst::portal_no_address));
  m_layout->addWidget(m_missing);
}

bool PortalPane::openPage(const QString &path) {
  const QUrl url = PortalPages::page(m_portal, path);
  if (!url.isValid() || url.isEmpty()) {
    showMissing(LangText(LangConst::portal_no_address));
    return false;
  }
  // Asked only once the address has proved usable, so a pane without a portal address does not
  // load the plugin.
  if (!makeBrowser())
    return false;
  m_browser->load(url);
  return true;
}

QUrl PortalPane::currentUrl() const {
  return m_browser ? m_browser->url() : QUrl();
}

QWidget *PortalPane::browser() const {
  return m_browser ? m_browser->widget() : nullptr;
}

void PortalPane::showMissing(const QString &text) {
  m_missing->setText(text);
  m_layout->setCurrentWidget(m_missing);
}

bool PortalPane::makeBrowser() {
  if (m_browser)
    return true;
  QString error;
  PortalBrowserFactory *factory = m_source ? m_source(&error) : nullptr;
  if (!factory) {
    const QString text = FormatText(LangText(LangConst::portal_no_browser), {error});
    showMissing(text);
    // The label is updated on every failed attempt but the log gets one entry; a later openPage()
    // asks the source again.
    if (!m_unavailable)
      logWithTag(LogTagMain, false, text, 2);
    m_unavailable = true;
    return false;
  }
  // The browser may report a page while the pane is being destroyed; the guarded pointer then
  // reads null and the report is dropped.
  QPointer<PortalPane> self(this);
  PortalBrowserFactory::Setup setup;
  setup.ObjectName = m_browserName;
  setup.Trusted = [] { return TrustedCertificates(); };
  setup.Loaded = [self](bool ok) {
    if (self)
      emit self->pageLoaded(ok);
  };
  m_browser = factory->create(this, setup);
  m_layout->addWidget(m_browser->widget());
  m_layout->setCurrentWidget(m_browser->widget());
  return true;
}
