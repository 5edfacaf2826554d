/*
 * Builds the strip of panels and the pop-up menus of the status bar, and turns clicks into signals
 * or changed settings. The strip and its layout come first, since addPanel puts its panel there
 * and files it under its object name for later lookup. The ticks in the two checkable menus are
 * worked out afresh from m_speedLevel and the options as a menu opens. Toggling a panel writes the
 * option, lays the panels out again through ApplyStatusbarPanels and then signals.
 */
#include "shell/ui/MainStatusBar.h"

#include "foundation/Options.h"
#include "foundation/ui/ThemeIcons.h"
#include "shell/SpeedGraph.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/ShellSkins.h"
#include "shell/ui/SpeedGraphView.h"
#include "shell/ui/StatusPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

// Returns a reference into the options, so an assignment to the result changes the setting itself.
// The index is clamped: 9 gives Panel7Visible and -1 gives Panel0Visible. A caller that must not
// touch a neighbouring panel has to check the range first.
bool &PanelVisibleSetting(TOptions &o, int index) {
  bool *const visible[8] = {&o.Panel0Visible, &o.Panel1Visible, &o.Panel2Visible, &o.Panel3Visible,
                            &o.Panel4Visible, &o.Panel5Visible, &o.Panel6Visible, &o.Panel7Visible};
  return *visible[qBound(0, index, 7)];
}

MainStatusBar::MainStatusBar(TOptions &options, QWidget *parent)
    : QStatusBar(parent), m_options(options) {
  setObjectName(QStringLiteral("mainstatusbar"));
  // The panels sit close together in one strip: the bar's own spacing
  // between permanent widgets would cost the room a narrow window needs.
  m_strip = new QWidget(this);
  m_strip->setObjectName(QStringLiteral("msb_strip"));
  m_stripLayout = new QHBoxLayout(m_strip);
  m_stripLayout->setContentsMargins(0, 0, 0, 0);
  m_stripLayout->setSpacing(0);
  addPermanentWidget(m_strip, 1);
  m_threadButton = new QToolButton(m_strip);
  m_threadButton->setObjectName(QStringLiteral("msb_thread_button"));
  m_threadButton->setAutoRaise(true);
  m_threadButton->setToolTip(QStringLiteral("Show/Hide connections panel [F9]"));
  m_stripLayout->addWidget(m_threadButton);
  connect(m_threadButton, &QToolButton::clicked, this, &MainStatusBar::threadButtonClicked);
  // Needs m_threadButton, which it gives its first icon.
  showConnectionsPanelShown(true);

  StatusPanel *limit =
      addPanel("msb_speedlimit", "No limit", "Current bandwidth limit\nClick to set limit");
  StatusPanel *speed =
      addPanel("msb_speed", "Speed", "Current speed\nDouble click to change display mode");
  StatusPanel *graph = addPanel("msb_speedgraph", "", "Speed graph (2 min)");
  StatusPanel *queue =
      addPanel("msb_queue", "Queue", "Queue size\nDouble click to change display mode");
  addPanel("msb_eta", "ETA", "ETA");
  StatusPanel *transferred =
      addPanel("msb_transfered", "Transfered",
               "Transfered bytes\nRight click to reset\nDouble click to change display mode");
  addPanel("msb_freespace", "Free space", "Free space on download drive");
  addPanel("msb_unrarspace", "Unrar space", "Free space on unrar drive");
  StatusPanel *spring = addPanel("msb_springpanel", "", "Right click to enable/disable panels");
  spring->setEliding(true);
  // The spring panel takes the width the others leave.
  m_stripLayout->setStretchFactor(spring, 1);

  // Four pixels more than the graph's width; the view starts two pixels in from the left edge.
  graph->setPreferredWidth(SpeedGraph::Width + 4);
  m_speedGraph = new SpeedGraphView(graph);
  m_speedGraph->move(2, 1);

  buildMenus();
  // The ticks are set here and again by aboutToShow; the second pass gives the same result.
  connect(limit, &StatusPanel::clicked, this, [this](const QPoint &at) {
    BW_popupPopup();
    m_bwPopup->popup(at);
  });
  connect(speed, &StatusPanel::doubleClicked, this, &MainStatusBar::speedModeCycled);
  connect(queue, &StatusPanel::doubleClicked, this, &MainStatusBar::queueModeCycled);
  connect(transferred, &StatusPanel::doubleClicked, this, &MainStatusBar::transferredModeCycled);
  connect(transferred, &StatusPanel::rightClicked, this,
          [this](const QPoint &at) { m_trPopup->popup(at); });
  connect(spring, &StatusPanel::rightClicked, this, [this](const QPoint &at) {
    SB_popupPopup();
    m_sbPopup->popup(at);
  });
}

StatusPanel *MainStatusBar::addPanel(const char *name, const char *caption, const char *hint) {
  auto *panel = new StatusPanel(QString::fromLatin1(name), m_strip);
  panel->setText(QString::fromLatin1(caption));
  panel->setToolTip(QString::fromLatin1(hint));
  m_stripLayout->addWidget(panel);
  m_panels.insert(panel->objectName(), panel);
  return panel;
}

void MainStatusBar::buildMenus() {
  m_bwPopup = new QMenu(this);
  m_bwPopup->setObjectName(QStringLiteral("BW_popup"));
  // Item 0 is "No limit" (level 0); after it the levels fall, so item 1 is level 9 ("90%") and
  // item 9 is level 1 ("10%"). BW_popupPopup relies on this order to find the item of a level.
  for (int i = 0; i < 10; ++i) {
    const int level = i == 0 ? 0 : 10 - i;
    QAction *a = m_bwPopup->addAction(i == 0 ? QStringLiteral("No limit")
                                             : QStringLiteral("%1%").arg(level * 10));
    a->setObjectName(i == 0 ? QStringLiteral("BW_nolimit")
                            : QStringLiteral("BW_%1").arg(level * 10));
    a->setCheckable(true);
    a->setData(level);
    // A click toggles the item's own tick, which may leave two ticked or none; the stored level
    // puts that right at the next opening.
    connect(a, &QAction::triggered, this, [this, level] {
      m_speedLevel = level;
      emit speedLevelChosen(level);
    });
  }
  connect(m_bwPopup, &QMenu::aboutToShow, this, &MainStatusBar::BW_popupPopup);

  m_sbPopup = new QMenu(this);
  m_sbPopup->setObjectName(QStringLiteral("SB_popup"));
  // The position in this list is the panel index given to PanelVisibleSetting, so the order must
  // match Panel0Visible to Panel7Visible.
  const char *const items[8] = {"Speed limit",
                                "Current speed",
                                "Speedgraph",
                                "Queue size",
                                "ETA",
                                "Transfered bytes",
                                "Free space on download drive",
                                "Free space on unrar drive"};
  for (int i = 0; i < 8; ++i) {
    QAction *a = m_sbPopup->addAction(QString::fromLatin1(items[i]));
    a->setObjectName(QStringLiteral("SB_panel%1_menuitem").arg(i));
    a->setCheckable(true);
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { SB_speedlimit_MenuitemClick(i); });
  }
  connect(m_sbPopup, &QMenu::aboutToShow, this, &MainStatusBar::SB_popupPopup);

  m_trPopup = new QMenu(this);
  m_trPopup->setObjectName(QStringLiteral("TRBYTES_popup"));
  QAction *reset = m_trPopup->addAction(QStringLiteral("Reset"));
  reset->setObjectName(QStringLiteral("TRBYTES_resetmenuitem"));
  connect(reset, &QAction::triggered, this, &MainStatusBar::transferredReset);
}

// The items are in no exclusive group, so all ticks are cleared before one is set. Level 7 ticks
// item 3, "70%". The clamp keeps the index within the ten items whatever setSpeedLimitLevel was
// given. setChecked does not emit triggered, so no speedLevelChosen results.
void MainStatusBar::BW_popupPopup() {
  const QList<QAction *> items = m_bwPopup->actions();
  for (QAction *a : items) {
    a->setChecked(false);
  }
  const int level = qBound(0, m_speedLevel, 9);
  items[level == 0 ? 0 : 10 - level]->setChecked(true);
}

void MainStatusBar::SB_popupPopup() {
  const QList<QAction *> items = m_sbPopup->actions();
  for (int i = 0; i < 8 && i < items.size(); ++i) {
    items[i]->setChecked(PanelVisibleSetting(m_options, i));
  }
}

// An index outside 0 to 7 is dropped here, because PanelVisibleSetting would clamp it and 8 would
// flip panel 7. The option changes before the layout, which reads it, and panelsChanged comes
// last, when both are up to date.
void MainStatusBar::SB_speedlimit_MenuitemClick(int panelIndex) {
  if (panelIndex < 0 || panelIndex > 7) {
    return;
  }
  bool &visible = PanelVisibleSetting(m_options, panelIndex);
  visible = !visible;
  if (QWidget *window = this->window()) {
    ApplyStatusbarPanels(window, m_options);
  }
  emit panelsChanged();
}

void MainStatusBar::showEtaOfSelection(bool selection) {
  // QColor() is an invalid colour, not black: it stands for having no special colour. The lookup
  // relies on the constructor having added the panel under exactly this name.
  m_panels.value(QStringLiteral("msb_eta"))->setTextColour(selection ? QColor(Qt::blue) : QColor());
}

void MainStatusBar::showFreeSpaceLow(bool low) {
  m_panels.value(QStringLiteral("msb_freespace"))->setTextColour(low ? QColor(Qt::red) : QColor());
}

// The state is remembered so that changeEvent can draw the same arrow again.
void MainStatusBar::showConnectionsPanelShown(bool shown) {
  m_panelShown = shown;
  // The arrow as it reads on the skin (light on a dark one).
  m_threadButton->setIcon(SkinIconVariant(
      ThemeIcon(shown ? QStringLiteral("pan-down") : QStringLiteral("pan-up")), palette()));
}

void MainStatusBar::changeEvent(QEvent *event) {
  QStatusBar::changeEvent(event);
  // The icon variant was chosen for the old palette, so it is picked again without changing the
  // shown state.
  if (event->type() == QEvent::PaletteChange) {
    showConnectionsPanelShown(m_panelShown);
  }
}
