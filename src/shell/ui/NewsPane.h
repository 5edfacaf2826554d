#pragma once

#include "shell/ui/PortalPane.h"

// The News tab's pane: the portal's news page, loaded on the first visit of
// the tab and again on later visits until one load has completed.
class NewsPane : public PortalPane {
  Q_OBJECT
public:
  explicit NewsPane(QWidget *parent = nullptr);

  // The tab became the active one.
  void visit();
  bool NewsPageLoaded() const { return m_loaded; }

private:
  bool m_loaded = false;
};
