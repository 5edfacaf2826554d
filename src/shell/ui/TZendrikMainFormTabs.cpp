// The tabs of the page control: their sheets, the queue tab's splitter, the
// tab popup and the moves between tabs.
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/FilterTimer.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/SearchTabKeys.h"
#include "foundation/ui/ThemeIcons.h"
#include "postprocess/ui/Par2Tab.h"
#include "shell/ui/LogTab.h"
#include "shell/ui/MainQueueDialogs.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/TZendrikMainForm.h"
#include "shell/ui/TabFocus.h"
#include "shell/ui/TabStripDrag.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Builds the page control from one merged list of sheets, then handles tab changes, the tab popup
// and the keyboard moves between tabs. designOrder joins the fixed table with the search tab rows,
// and buildTabs turns the result into sheets whose object names are the keys for finding a sheet
// and for the tabActivated and tabHidden signals. buildTabPopup has to run before the popup is
// first asked for, because mainpagepopupPopup refills the menu made there. Tab positions change as
// the user drags, so they are read afresh when needed.
struct TabSheet {
  const char *name;
  const char *caption;
  const char *icon; // freedesktop icon name
};

// The shell's own tabs in their design order.
const TabSheet OwnTabSheets[] = {
    {"hovnews_tabsheet", "News", "web-browser"},
    {"userzone_tabsheet", "User zone", "avatar-default"},
    {"download_queue_tabsheet", "Download queue", "folder-download"},
    {"par2_tabsheet", "PAR2", "emblem-ok"},
    {"newsgroup_tabsheet", "Newsgroups", "view-list"},
    {"rss_tabsheet", "RSS", "application-rss+xml"},
    {"xpat_tabsheet", "XPAT", "edit-find-replace"},
    {"explorer_tabsheet", "Explorer", "system-file-manager"},
    {"log_tabsheet", "Log", "text-x-generic"},
};

// Every tab in its design order: each search tab right after the tab it
// follows (one that follows none of them at the end).
std::vector<TabSheet> designOrder() {
  // Works in repeated passes, because a search tab may follow another search tab that is not
  // placed yet. If row A follows B and B follows rss_tabsheet, the first pass skips A and places
  // B, and the second puts A after B. When two rows follow the same tab, the one placed later ends
  // up directly after it.
  std::vector<TabSheet> order(std::begin(OwnTabSheets), std::end(OwnTabSheets));
  std::vector<const SearchTabKeys *> waiting;
  for (const SearchTabKeys &row : SearchTabKeyRows) {
    waiting.push_back(&row);
  }
  // Each pass either moves one row out of waiting or leaves placed false, so the loop ends even
  // when the remaining rows follow unknown names or one another.
  for (bool placed = true; placed && !waiting.empty();) {
    placed = false;
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
      const auto before = std::find_if(order.begin(), order.end(), [&](const TabSheet &t) {
        return qstrcmp(t.name, (*it)->follows) == 0;
      });
      if (before != order.end()) {
        order.insert(before + 1, TabSheet{(*it)->sheet, (*it)->caption, (*it)->icon});
        // The erase makes the iterator unusable, so the search starts over from the first waiting
        // row.
        waiting.erase(it);
        placed = true;
        break;
      }
    }
  }
  for (const SearchTabKeys *row : waiting) {
    order.push_back(TabSheet{row->sheet, row->caption, row->icon});
  }
  return order;
}

} // namespace

void TZendrikMainForm::buildTabs() {
  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("mainpagecontrol"));
  m_pages->setDocumentMode(true);
  m_pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  // Tabs reorder live as they are dragged; a drag that ends outside the tab
  // strip undocks the tab or puts it back where it was.
  m_tabDrag = new TabStripDrag(m_pages->tabBar(), [this](int from, const QPoint &globalPos) {
    dockAtRelease(from, globalPos);
  });
  for (const TabSheet &t : designOrder()) {
    auto *sheet = new QWidget(m_pages);
    sheet->setObjectName(QString::fromLatin1(t.name));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages->addTab(sheet, ThemeIcon(QString::fromLatin1(t.icon)), QString::fromLatin1(t.caption));
    m_sheets.append(sheet);
  }
  setCentralWidget(m_pages);

  m_filterTimer = new FilterTimer(this);
  // The queue tab: the queue above the connections panel.
  QWidget *queueSheet = tabSheet(QStringLiteral("download_queue_tabsheet"));
  m_queueSplitter = new QSplitter(Qt::Vertical, queueSheet);
  m_queueSplitter->setObjectName(QStringLiteral("threadspanelsplitter"));
  // The queue model is optional. Without it no queue view is made here, which is why the toolbar
  // and tray handlers test m_queueView before using it.
  if (m_queue) {
    m_queueView = new DownloadQueueView(*m_queue, *m_options, m_queueSplitter);
    m_queueView->setImportEntry(m_import);
    m_queueDialogs = std::make_unique<MainQueueDialogs>();
    m_queueView->setDialogs(m_queueDialogs.get());
    m_queueSplitter->addWidget(m_queueView);
    connect(m_queueView, &DownloadQueueView::queueSizeChanged, this,
            &TZendrikMainForm::Updatequeuesizepanel);
    connect(m_queueView, &DownloadQueueView::warningRequested, this, [this](const QString &text) {
      DeferredWarningText = text;
      StartDeferredWarning();
    });
    connect(m_queueView, &DownloadQueueView::filterChanged, m_filterTimer,
            [this] { m_filterTimer->changed(FilterTimer::DownloadQueue); });
    connect(m_filterTimer, &FilterTimer::filterDue, m_queueView, [this](FilterTimer::Target t) {
      if (t == FilterTimer::DownloadQueue) {
        m_queueView->OnFiltertimerTimer();
      }
    });
  }
  m_threadsPanel = new QWidget(m_queueSplitter);
  m_threadsPanel->setObjectName(QStringLiteral("threadspanel"));
  auto *panelLayout = new QVBoxLayout(m_threadsPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  m_queueSplitter->addWidget(m_threadsPanel);
  // The connections panel keeps its height as the window grows or shrinks;
  // the queue takes the rest.
  m_queueSplitter->setStretchFactor(m_queueSplitter->indexOf(m_threadsPanel), 0);
  // Positions are looked up because the panel sits at 0 without a queue view and at 1 with one.
  // The queue cannot be dragged down to nothing, while the panel keeps the splitter's default and
  // can.
  if (m_queueView) {
    const int queueAt = m_queueSplitter->indexOf(m_queueView);
    m_queueSplitter->setStretchFactor(queueAt, 1);
    m_queueSplitter->setCollapsible(queueAt, false);
  }
  queueSheet->layout()->addWidget(m_queueSplitter);

  if (m_par2Rows) {
    m_par2Tab = new Par2Tab(*m_par2Rows, *m_options, tabSheet(QStringLiteral("par2_tabsheet")));
    setTabContent(QStringLiteral("par2_tabsheet"), m_par2Tab);
  }
  if (m_log) {
    m_logTree = new LogTree(*m_log, tabSheet(QStringLiteral("log_tabsheet")));
    setTabContent(QStringLiteral("log_tabsheet"), m_logTree);
  }
  // Selecting the queue tab before currentChanged is connected keeps this first selection from
  // running mainpagecontrolChange and sending tabActivated during the build.
  m_pages->setCurrentWidget(queueSheet);
  connect(m_pages, &QTabWidget::currentChanged, this, &TZendrikMainForm::mainpagecontrolChange);
  connect(m_pages->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    mainpagepopupPopup();
    m_tabPopup->popup(m_pages->tabBar()->mapToGlobal(p));
  });
}

// The Tabs submenu stays empty here and is filled on opening. The entries listen to triggered,
// which setChecked does not emit, so refreshing the marks changes no setting.
void TZendrikMainForm::buildTabPopup() {
  m_tabPopup = new QMenu(this);
  m_tabPopup->setObjectName(QStringLiteral("mainpagepopup"));
  m_tabsMenu = m_tabPopup->addMenu(QStringLiteral("Tabs"));
  m_tabsMenu->setObjectName(QStringLiteral("mpc_tabs_menuitem"));
  QAction *show = addAction(m_tabPopup, QStringLiteral("Showimages1"),
                            QStringLiteral("Show images"), {}, nullptr, true);
  QAction *small = addAction(m_tabPopup, QStringLiteral("Smallimages1"),
                             QStringLiteral("Small images"), {}, nullptr, true);
  QAction *undock = addAction(m_tabPopup, QStringLiteral("mpc_Disableundocking1"),
                              QStringLiteral("Disable undocking"), {}, nullptr, true);
  m_tabPopup->addAction(show);
  m_tabPopup->addAction(small);
  m_tabPopup->addAction(undock);
  // Visibility and size of the images are applied together, so each handler passes its own new
  // mark and reads the other value back from the page control.
  connect(show, &QAction::triggered, this,
          [this](bool checked) { ApplyTabImages(checked, TabImagesSmall(m_pages)); });
  connect(small, &QAction::triggered, this,
          [this](bool checked) { ApplyTabImages(TabImagesShown(m_pages), checked); });
  connect(undock, &QAction::triggered, this,
          [this](bool checked) { m_options->DisableUndocking = checked; });
}

// ------------------------------------------------------------------ tabs

void TZendrikMainForm::mainpagecontrolChange(int index) {
  QWidget *sheet = m_pages->widget(index);
  if (!sheet) {
    return;
  }
  const bool queueTab = sheet->objectName() == QLatin1String("download_queue_tabsheet");
  // The click handler runs only when the panel's visibility disagrees with the tab: it should show
  // on the queue tab and be hidden elsewhere. Moving between two other tabs leaves a hidden panel
  // alone.
  if (m_options->AutoShowHideConnectionPanel && m_threadsPanel->isVisible() != queueTab) {
    ConnectionPanelShowHideClick();
  }
  // Ages are refreshed on entering the queue tab if that has not happened yet or is long enough
  // ago. The division drops part minutes: with Ageingtime at 10, 599 seconds count as 9 and do
  // nothing, while 600 count as 10 and refresh.
  if (queueTab && m_queueView && m_options->Ageing &&
      (!m_queue->LastAgeRefresh.isValid() ||
       m_queue->LastAgeRefresh.secsTo(m_queue->clock().now()) / 60 >= m_options->Ageingtime)) {
    m_queueView->DownloadqueueAge();
  }
  // The listeners make a tab's window on its first visit; its search box
  // exists only after that.
  emit tabActivated(sheet->objectName());
  if (m_options->AutofocusSearch) {
    if (QWidget *box = TabAutofocusSearchBox(sheet)) {
      box->setFocus(Qt::OtherFocusReason);
    }
  }
}

// Flips a tab between hidden and visible. The value of show is settled before DockTab runs, so
// docking cannot alter it: an undocked tab ends hidden, a hidden one visible and a visible one
// hidden. Listeners hear tabHidden just in the hiding cases.
void TZendrikMainForm::EnabledisablePages(int pageIndex) {
  if (pageIndex < 0 || pageIndex >= m_pages->count()) {
    return;
  }
  QWidget *sheet = m_pages->widget(pageIndex);
  // An undocked tab is listed disabled; should it be hidden all the same,
  // its window closes first and its content comes back to the sheet.
  const bool undocked = m_undocked.contains(sheet);
  const bool show = !undocked && !m_pages->isTabVisible(pageIndex);
  if (undocked) {
    DockTab(sheet->objectName());
  }
  m_pages->setTabVisible(pageIndex, show);
  if (!show) {
    emit tabHidden(sheet->objectName());
  }
}

void TZendrikMainForm::PreviousTabActionExecute() {
  const int count = m_pages->count();
  for (int step = 1; step <= count; ++step) {
    // Adding count keeps the left side of % from going negative: with 4 tabs and the first one
    // current, step 1 gives (0 - 1 + 4) % 4 = 3, the last tab. The final step lands on the current
    // tab again.
    const int i = (m_pages->currentIndex() - step + count) % count;
    if (m_pages->isTabVisible(i)) {
      m_pages->setCurrentIndex(i);
      return;
    }
  }
}

void TZendrikMainForm::NextTabActionExecute() {
  const int count = m_pages->count();
  for (int step = 1; step <= count; ++step) {
    // Wraps at the end: with 4 tabs and the last one current, step 1 gives 4 % 4 = 0, and if that
    // tab is hidden step 2 tries 1.
    const int i = (m_pages->currentIndex() + step) % count;
    if (m_pages->isTabVisible(i)) {
      m_pages->setCurrentIndex(i);
      return;
    }
  }
}

void TZendrikMainForm::FocusOnSearchActionExecute() {
  if (QWidget *box = TabSearchBox(m_pages->currentWidget())) {
    box->setFocus(Qt::ShortcutFocusReason);
  }
}

void TZendrikMainForm::mainpagepopupPopup() {
  const bool shown = TabImagesShown(m_pages);
  action(QStringLiteral("Showimages1"))->setChecked(shown);
  action(QStringLiteral("Smallimages1"))->setChecked(shown && TabImagesSmall(m_pages));
  action(QStringLiteral("mpc_Disableundocking1"))->setChecked(m_options->DisableUndocking);
  // The entries are rebuilt on each opening, since their handlers capture a position and dragging
  // a tab changes positions.
  m_tabsMenu->clear();
  for (int i = 0; i < m_pages->count(); ++i) {
    QWidget *sheet = m_pages->widget(i);
    QAction *a = m_tabsMenu->addAction(m_pages->tabText(i));
    a->setObjectName(sheet->objectName() + QStringLiteral("_menuitem"));
    a->setCheckable(true);
    a->setData(i);
    if (sheet->property("zendrikUndocked").toBool()) {
      a->setEnabled(false);
    } else {
      a->setChecked(m_pages->isTabVisible(i));
    }
    connect(a, &QAction::triggered, this, [this, i] { EnabledisablePages(i); });
  }
}

void TZendrikMainForm::ApplyTabImages(bool show, bool small) {
  SetTabImages(m_pages, show, small);
}
