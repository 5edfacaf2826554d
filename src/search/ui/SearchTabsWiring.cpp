#include "search/ui/SearchTabsWiring.h"

#include "search/ui/TBinsearchform.h"
#include "search/ui/TNZBIndexform.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTabWidget>

SearchTabsWiring::SearchTabsWiring(TZendrikMainForm &window, const SearchTabHost &host)
    : m_window(&window), m_host(host) {
  connect(&window, &TZendrikMainForm::tabActivated, this, [this](const QString &sheet) {
    if (sheet == QLatin1String("binsearch_tabsheet")) {
      binsearch();
    } else if (sheet == QLatin1String("nzbindex_tabsheet")) {
      nzbindex();
    }
  });
  connect(&window, &TZendrikMainForm::openWindowRequested, this, [this](const QString &button) {
    if (button == QLatin1String("mtb_search_button")) {
      openSearchTabs();
    }
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, &SearchTabsWiring::saveAll);
  if (QTabWidget *pages = window.mainpagecontrol()) {
    if (QWidget *current = pages->currentWidget()) {
      if (current->objectName() == QLatin1String("binsearch_tabsheet")) {
        binsearch();
      } else if (current->objectName() == QLatin1String("nzbindex_tabsheet")) {
        nzbindex();
      }
    }
  }
}

SearchTabsWiring::~SearchTabsWiring() {
  saveAll();
}

TBinsearchform *SearchTabsWiring::binsearch() {
  if (!m_binsearch && m_window) {
    m_binsearch = new TBinsearchform(m_host);
    m_window->setTabContent(QStringLiteral("binsearch_tabsheet"), m_binsearch);
    m_binsearch->LoadSettings(true);
  }
  return m_binsearch;
}

TNZBIndexform *SearchTabsWiring::nzbindex() {
  if (!m_nzbindex && m_window) {
    m_nzbindex = new TNZBIndexform(m_host);
    m_window->setTabContent(QStringLiteral("nzbindex_tabsheet"), m_nzbindex);
    m_nzbindex->LoadSettings(true);
  }
  return m_nzbindex;
}

void SearchTabsWiring::openSearchTabs() {
  if (!m_window) {
    return;
  }
  TBinsearchform *form = binsearch();
  QTabWidget *pages = m_window->mainpagecontrol();
  QWidget *sheet = m_window->tabSheet(QStringLiteral("binsearch_tabsheet"));
  if (pages && sheet) {
    const int index = pages->indexOf(sheet);
    if (index >= 0) {
      pages->setTabVisible(index, true);
      pages->setCurrentIndex(index);
    }
  }
  if (form) {
    form->searchBox()->setFocus();
  }
}

void SearchTabsWiring::saveAll() {
  if (m_binsearch) {
    m_binsearch->SaveSettings(true);
  }
  if (m_nzbindex) {
    m_nzbindex->SaveSettings(true);
  }
}

void SearchTabsWiring::applyProxySettings() {
  if (m_binsearch) {
    m_binsearch->ApplyProxySettings();
  }
  if (m_nzbindex) {
    m_nzbindex->ApplyProxySettings();
  }
}
