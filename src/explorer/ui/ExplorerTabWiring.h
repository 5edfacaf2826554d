#pragma once

#include "explorer/ui/ExplorerHost.h"

#include <QObject>
#include <QPointer>

class TExplorerform;
class TZendrikMainForm;

// Joins the explorer tab to the main window: its window is made on the first
// visit of its tab sheet (or when it is undocked), reads its settings then,
// and writes its favourites and settings when the program ends (only the
// folder while undocked).
class ExplorerTabWiring : public QObject {
  Q_OBJECT
public:
  ExplorerTabWiring(TZendrikMainForm &window, const ExplorerHost &host);
  ~ExplorerTabWiring() override;

  // The explorer's window, made when missing.
  TExplorerform *explorer();
  void saveAll();

private:
  QPointer<TZendrikMainForm> m_window;
  ExplorerHost m_host;
  QPointer<TExplorerform> m_explorer;
  bool m_saved = false;
};
