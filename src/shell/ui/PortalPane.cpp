#include "shell/ui/PortalPane.h"

#include "foundation/LangConsts.h"
#include "shell/PortalPages.h"
#include "shell/ui/PortalPage.h"

#include <QLabel>
#include <QStackedLayout>
#include <QWebEngineView>

PortalPane::PortalPane(const QString &browserName, QWidget *parent)
    : QWidget(parent), m_browserName(browserName), m_layout(new QStackedLayout(this)),
      m_missing(new QLabel(this)) {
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
    m_missing->setText(LangText(LangConst::portal_no_address));
    m_layout->setCurrentWidget(m_missing);
    return false;
  }
  makeBrowser();
  m_browser->load(url);
  return true;
}

QUrl PortalPane::currentUrl() const {
  return m_browser ? m_browser->url() : QUrl();
}

void PortalPane::makeBrowser() {
  if (m_browser) {
    return;
  }
  m_browser = new QWebEngineView(this);
  m_browser->setObjectName(m_browserName);
  m_page = new PortalPage(m_browser);
  m_browser->setPage(m_page);
  connect(m_page, &QWebEnginePage::loadFinished, this, &PortalPane::pageLoaded);
  m_layout->addWidget(m_browser);
  m_layout->setCurrentWidget(m_browser);
}
