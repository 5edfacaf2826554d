#include "shell/ui/NewsPane.h"

#include "shell/PortalPages.h"

NewsPane::NewsPane(QWidget *parent) : PortalPane(QStringLiteral("news_webbrowser"), parent) {
  // A page that failed to load is asked for again at the next visit.
  connect(this, &PortalPane::pageLoaded, this, [this](bool ok) { m_loaded = m_loaded || ok; });
}

void NewsPane::visit() {
  if (!m_loaded) {
    openPage(PortalPages::News);
  }
}
