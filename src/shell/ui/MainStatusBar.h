#pragma once

#include <QHash>
#include <QStatusBar>

class QHBoxLayout;
class QMenu;
class QToolButton;
class SpeedGraphView;
class StatusPanel;
struct TOptions;

// The main window's status bar `mainstatusbar`: the connections button, the
// eight panels that the panel settings show, hide and size (speed limit,
// speed, speed graph, queue, ETA, transferred, the two free spaces) and the
// spring panel with the download quota. It owns their hints and menus: the
// speed-limit menu `BW_popup` on a click of the limit panel, `TRBYTES_popup`
// ("Reset") on a right click of the transferred panel and `SB_popup` (the
// panels' visibility) on a right click of the spring panel. The work the
// clicks ask for is the main timer's and the runtime's: the bar signals it.
class MainStatusBar : public QStatusBar {
  Q_OBJECT
public:
  MainStatusBar(TOptions &options, QWidget *parent = nullptr);

  StatusPanel *panel(const QString &objectName) const { return m_panels.value(objectName); }
  QList<StatusPanel *> panels() const { return m_panels.values(); }
  QToolButton *threadButton() const { return m_threadButton; }
  SpeedGraphView *speedGraph() const { return m_speedGraph; }
  QMenu *speedLimitPopup() const { return m_bwPopup; }
  QMenu *panelsPopup() const { return m_sbPopup; }
  QMenu *transferredPopup() const { return m_trPopup; }

  // The speed level (0 no limit, 1..9 tenths) whose limit item is checked.
  void setSpeedLimitLevel(int level) { m_speedLevel = level; }
  // The ETA panel in blue while it shows the ETA of a selection; the
  // free-space panel in red while the space is below the low mark.
  void showEtaOfSelection(bool selection);
  void showFreeSpaceLow(bool low);
  // The connections button's arrow: down while the panel is shown.
  void showConnectionsPanelShown(bool shown);

  // BW_popup and SB_popup as their Part describes their opening.
  void BW_popupPopup();
  void SB_popupPopup();
  // A click on an item of SB_popup: the panel's visibility setting flips and
  // the panels are laid out again.
  void SB_speedlimit_MenuitemClick(int panelIndex);

signals:
  void threadButtonClicked();
  void speedLevelChosen(int level);
  void speedModeCycled();       // msb_speedDblClick
  void queueModeCycled();       // msb_queueDblClick
  void transferredModeCycled(); // msb_transferedDblClick
  void transferredReset();      // TRBYTES_resetmenuitemClick
  void panelsChanged();

protected:
  void changeEvent(QEvent *event) override; // a new skin: the arrow again

private:
  StatusPanel *addPanel(const char *name, const char *caption, const char *hint);
  void buildMenus();

  TOptions &m_options;
  QHash<QString, StatusPanel *> m_panels;
  QWidget *m_strip = nullptr;
  QHBoxLayout *m_stripLayout = nullptr;
  QToolButton *m_threadButton = nullptr;
  bool m_panelShown = true;
  SpeedGraphView *m_speedGraph = nullptr;
  QMenu *m_bwPopup = nullptr;
  QMenu *m_sbPopup = nullptr;
  QMenu *m_trPopup = nullptr;
  int m_speedLevel = 0;
};

// The visibility setting of status-bar panel 0 to 7 (Panel<i>Visible).
bool &PanelVisibleSetting(TOptions &options, int index);
