#include "explorer/ui/ExplorerTabWiring.h"

#include "explorer/ui/TExplorerform.h"
#include "foundation/Options.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QCoreApplication>
#include <QTabWidget>

namespace {
const QString Sheet = QStringLiteral("explorer_tabsheet");
}

ExplorerTabWiring::ExplorerTabWiring(TZendrikMainForm &window, const ExplorerHost &host)
    : m_window(&window), m_host(host) {
  connect(&window, &TZendrikMainForm::tabActivated, this, [this](const QString &sheet) {
    if (sheet == Sheet) {
      explorer();
    }
  });
  // Undocking keeps the docked layout in the tab's file; a re-dock by the
  // user brings it back without leaving the folder shown.
  connect(&window, &TZendrikMainForm::tabUndocking, this, [this](const QString &sheet) {
    if (TExplorerform *form = sheet == Sheet ? explorer() : nullptr) {
      form->SaveSettings(true);
    }
  });
  connect(&window, &TZendrikMainForm::tabDocked, this, [this](const QString &sheet) {
    if (sheet == Sheet && m_explorer) {
      m_explorer->setPendingFolder(m_explorer->currentFolder());
      m_explorer->LoadSettings(false);
    }
  });
  // Hidden through the tab menu: the window closes with its settings saved,
  // and the next visit makes it afresh.
  connect(&window, &TZendrikMainForm::tabHidden, this, [this](const QString &sheet) {
    if (sheet == Sheet && m_explorer) {
      saveAll();
      delete m_explorer; // the pointer empties with it
      m_saved = false;
    }
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, &ExplorerTabWiring::saveAll);
  if (QTabWidget *pages = window.mainpagecontrol()) {
    if (QWidget *current = pages->currentWidget(); current && current->objectName() == Sheet) {
      explorer();
    }
  }
}

ExplorerTabWiring::~ExplorerTabWiring() {
  saveAll();
}

TExplorerform *ExplorerTabWiring::explorer() {
  if (!m_explorer && m_window) {
    m_explorer = new TExplorerform(m_host);
    m_window->setTabContent(Sheet, m_explorer);
    m_explorer->LoadSettings(true);
    m_saved = false;
  }
  return m_explorer;
}

void ExplorerTabWiring::saveAll() {
  if (m_explorer && !m_saved) {
    m_saved = true;
    const bool docked = !m_window || m_window->undockedWindow(Sheet) == nullptr;
    m_explorer->FormClose(docked);
  }
}
