/*
 * Builds the controls that web search tabs share and runs the life of their requests. A tab's
 * constructor calls the add functions for the parts it wants and finishConstruction last, since
 * that passes the finished search box and button on. From beginRequest to endRequest m_busy is
 * set, and the search box, the add entries and the language update consult it. The tree shows a
 * proxy over a model that fetches its cells through recordData, while the filter controls restart
 * a timer whose timeout applies the filter to that proxy.
 */
#include "search/ui/WebSearchTab.h"

#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SearchHistory.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/NetworkReasonText.h"
#include "foundation/ui/ToolbarDock.h"
#include "search/ui/SearchBoxKeys.h"
#include "search/ui/SearchResultModel.h"
#include "search/ui/SearchResultProxy.h"
#include "search/ui/SearchTabControls.h"
#include "shell/NfoText.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/NfoWindowList.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// No control exists yet at this point. The lambdas look up m_searchButton and the tab's
// requestDone only when the client signals, so a tab must have added its Search button before it
// sends a request.
WebSearchTab::WebSearchTab(const SearchTabHost &host, Names names, QWidget *parent)
    : QWidget(parent), m_host(host), m_names(std::move(names)), m_http(new SearchHttp(this)),
      m_keys(new SearchBoxKeys(this)) {
  setObjectName(m_names.Window);
  // Each start of the running timer begins the 500 ms anew, so the filter is applied once after
  // the last change and not for each key.
  m_filterTimer.setSingleShot(true);
  m_filterTimer.setInterval(500);
  connect(&m_filterTimer, &QTimer::timeout, this, &WebSearchTab::onfiltertimerTimer);
  connect(m_http, &SearchHttp::finished, this,
          [this](const SearchHttp::Result &result) { requestDone(result); });
  // The spinner moves on arriving data, not on a clock: it stands still while nothing comes in.
  // Each step derives the next caption from the one on the button.
  connect(m_http, &SearchHttp::dataReceived, this,
          [this] { m_searchButton->setText(m_spinner.step(m_searchButton->text())); });
}

WebSearchTab::~WebSearchTab() = default;

void WebSearchTab::finishConstruction() {
  // Takes the two pointers as they are now, so addSearchBox and addSearchButton must have run
  // before.
  m_target = SearchBoxTarget(m_searchCombo, m_searchButton);
  new LanguageHook(this, [this] { ApplyLanguage(); });
  ApplyProxySettings();
}

// Controls -----------------------------------------------------------------

QList<QToolBar *> WebSearchTab::addToolbarDock(QBoxLayout *layout, const QString &prefix,
                                               const QList<int> &rowOfBar) {
  QMainWindow *dock = NewToolbarDock(this, prefix + QStringLiteral("Dock"));
  QList<QToolBar *> bars;
  for (int i = 0; i < rowOfBar.size(); ++i) {
    auto *bar = new QToolBar(dock);
    bar->setObjectName(prefix + QString::number(i + 1));
    bar->setIconSize(QSize(16, 16));
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    bars << bar;
  }
  // Goes through the rows in turn and puts in each the bars assigned to it, with a break before
  // every row but the first. With rowOfBar {0, 1, 0} the first row gets bars 1 and 3, the second
  // bar 2. The loop ends only when all bars are placed, so no entry may be negative.
  for (int row = 0, placed = 0; placed < bars.size(); ++row) {
    if (row > 0) {
      dock->addToolBarBreak(Qt::TopToolBarArea);
    }
    for (int i = 0; i < bars.size(); ++i) {
      if (rowOfBar.at(i) == row) {
        dock->addToolBar(Qt::TopToolBarArea, bars.at(i));
        ++placed;
      }
    }
  }
  layout->addWidget(dock);
  m_dock = dock;
  m_dockBars = bars;
  m_dockRows = rowOfBar;
  return bars;
}

void WebSearchTab::RestoreToolbarDock(const IniFile &ini, const QString &Section, int Count) {
  QList<QToolBar *> bars;
  QList<int> rows, positions;
  for (int n = 1; n <= Count && n <= m_dockBars.size(); ++n) {
    QToolBar *bar = m_dockBars.at(n - 1);
    const QString name = Section + QString::number(n);
    // The defaults are where the bar stands; before the dock is laid out,
    // where it was put when the dock was made.
    const bool laidOut = m_dock->isVisible();
    // DockRow holds a y coordinate, not a row index: a bar 30 pixels high that was put in row 1
    // defaults to 30. That keeps the default comparable with the y of a bar already laid out.
    const int row = laidOut ? bar->y() : m_dockRows.at(n - 1) * bar->sizeHint().height();
    rows << ini.readInteger(Section, name + QStringLiteral("DockRow"), row);
    positions << ini.readInteger(Section, name + QStringLiteral("DockPos"), laidOut ? bar->x() : n);
    bars << bar;
  }
  PlaceDockedToolbars(bars, rows, positions);
  // Kept for saveToolbarDock, which writes these values back if the dock was never created on
  // screen.
  m_placedRows = rows;
  m_placedPositions = positions;
}

void WebSearchTab::saveToolbarDock(IniFile &ini, const QString &Section, int Count) const {
  // Made (by the global search) but never shown, the dock never laid its
  // bars out: all of them stand at 0,0, which would read as one row.
  if (!m_dock->testAttribute(Qt::WA_WState_Created) && m_placedRows.size() >= Count) {
    // The size test above keeps at(n - 1) in range. If RestoreToolbarDock has not run, or placed
    // fewer bars than Count, the ordinary save below is used instead.
    for (int n = 1; n <= Count; ++n) {
      const QString name = Section + QString::number(n);
      ini.writeInteger(Section, name + QStringLiteral("DockPos"), m_placedPositions.at(n - 1));
      ini.writeInteger(Section, name + QStringLiteral("DockRow"), m_placedRows.at(n - 1));
    }
    return;
  }
  SaveToolbarDockPositions(ini, this, Section, Count);
}

void WebSearchTab::addSearchBox(QToolBar *bar, const QString &hint) {
  m_searchCombo = SearchTabControls::combo(bar, m_names.SearchBox, {}, true, 250);
  m_searchCombo->setToolTip(hint);
  // The callback looks up m_searchButton when it runs, so the box may be added before the button.
  // Going through click() starts a search the same way as the mouse does, and nothing happens
  // while a request is in flight.
  m_keys->watch(m_searchCombo->lineEdit(), [this] {
    if (!m_busy) {
      m_searchButton->click();
    }
  });
}

void WebSearchTab::addSearchButton(QToolBar *bar) {
  m_searchButton = SearchTabControls::button(bar, m_names.SearchButton, QStringLiteral("Search"),
                                             QStringLiteral("Go go go!"));
}

void WebSearchTab::addAbortButton(QToolBar *bar) {
  m_abortButton = SearchTabControls::button(bar, m_names.AbortButton, QStringLiteral("Abort"),
                                            QStringLiteral("Abort search"));
  // Enabled by beginRequest and disabled again by endRequest. The connection below calls a virtual
  // method, so a tab's own abortRequest is reached.
  m_abortButton->setEnabled(false);
  connect(m_abortButton, &QToolButton::clicked, this, &WebSearchTab::abortRequest);
}

// Both buttons start disabled, and neither is connected here. beginRequest and endRequest leave
// them alone too, so the tab itself has to connect them and switch them with its pages.
void WebSearchTab::addPageButtons(QToolBar *bar, QWidget *between) {
  m_prevButton = SearchTabControls::button(bar, m_names.PrevButton, QStringLiteral("<"),
                                           QStringLiteral("Previous page"));
  m_prevButton->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
  m_prevButton->setEnabled(false);
  if (between) {
    bar->addWidget(between);
  }
  m_nextButton = SearchTabControls::button(bar, m_names.NextButton, QStringLiteral(">"),
                                           QStringLiteral("Next page"));
  m_nextButton->setIcon(QIcon::fromTheme(QStringLiteral("go-next")));
  m_nextButton->setEnabled(false);
}

void WebSearchTab::addStatusLabel(QToolBar *bar) {
  m_statusLabel = new QLabel(LangText(LangConst::str_noresults), bar);
  m_statusLabel->setObjectName(m_names.StatusLabel);
  m_statusLabel->setToolTip(QStringLiteral("Status"));
  m_statusLabel->setMinimumWidth(120);
  // showStatusFor3Seconds works through this object, so the label has to be added before a timed
  // text is shown.
  m_timedStatus = std::make_unique<SearchTabControls::TimedStatus>(m_statusLabel);
  bar->addWidget(m_statusLabel);
}

void WebSearchTab::addFilter(QToolBar *bar) {
  m_filterToggle = SearchTabControls::button(bar, m_names.FilterToggle, QStringLiteral("+"),
                                             QStringLiteral("include/exclude"), true);
  m_filterEdit = new QLineEdit(bar);
  m_filterEdit->setObjectName(m_names.FilterEdit);
  m_filterEdit->setToolTip(QStringLiteral("Filter subjects"));
  m_filterEdit->setMinimumWidth(150);
  m_keys->watch(m_filterEdit);
  bar->addWidget(m_filterEdit);
  connect(m_filterEdit, &QLineEdit::textChanged, this, [this] { m_filterTimer.start(); });
  // Checked means exclude and shows "-", unchecked means include and shows "+". Switching restarts
  // the same timer as typing, so both changes within half a second lead to one filter run.
  connect(m_filterToggle, &QToolButton::toggled, this, [this](bool exclude) {
    m_filterToggle->setText(exclude ? QStringLiteral("-") : QStringLiteral("+"));
    m_filterTimer.start();
  });
}

// Must come before buildAddEntries and addOnDoubleClick, which attach to m_tree. Within it the
// model goes to the tree before the selection is connected, because setModel creates the selection
// model.
void WebSearchTab::addTree(QBoxLayout *layout, const QStringList &headers, const QList<int> &widths,
                           const QList<int> &unsorted, QAbstractItemView::SelectionMode selection,
                           int nfoColumn) {
  m_model = new SearchResultModel(
      headers,
      [this](int record, int column, int role) { return recordData(record, column, role); }, this);
  m_proxy = new SearchResultProxy(this);
  m_proxy->setSourceModel(m_model);
  m_proxy->setUnsortedColumns(unsorted);
  m_tree = new QTreeView(this);
  m_tree->setObjectName(m_names.Tree);
  m_tree->setModel(m_proxy);
  m_tree->setSelectionMode(selection);
  m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  m_tree->setUniformRowHeights(true);
  m_tree->setAllColumnsShowFocus(true);
  QHeaderView *header = m_tree->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(true);
  header->setSortIndicatorShown(false);
  for (int c = 0; c < widths.size(); ++c) {
    header->resizeSection(c, widths.at(c));
  }
  if (nfoColumn >= 0) {
    // moveSection takes visual positions. They still equal the column numbers here because no
    // section has been moved before; a negative nfoColumn leaves the order as it is.
    header->moveSection(nfoColumn, 0); // the "Nfo" column first
  }
  layout->addWidget(m_tree, 1);
  // The tree's own sorting stays off, so the proxy decides what a click on a header does.
  connect(header, &QHeaderView::sectionClicked, this,
          [this](int column) { m_proxy->headerClicked(column, m_tree->header()); });
  // The entries are brought up to date just before the menu opens, as the selection or m_busy may
  // have changed since. m_popup is looked up at the click, so it can be built after the tree.
  connect(m_tree, &QTreeView::customContextMenuRequested, this, [this](const QPoint &pos) {
    offerPopupEntries();
    m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
  });
  if (selection == QAbstractItemView::ExtendedSelection) {
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
      // selectedRows counts a row once, however many columns it has. With one row or none selected
      // the status text is left alone.
      const int count = int(m_tree->selectionModel()->selectedRows().size());
      if (count > 1) {
        showStatusFor3Seconds(QString(LangText(LangConst::str_items_selected))
                                  .replace(QLatin1String("%s"), QString::number(count)));
      }
    });
  }
}

// The enabled state may date from the last time the popup opened, so it is refreshed before it is
// tested. The first action is tag 0, "Add to queue"; buildAddEntries must have made it before a
// double click arrives.
void WebSearchTab::addOnDoubleClick() {
  connect(m_tree, &QTreeView::doubleClicked, this, [this] {
    offerPopupEntries();
    if (m_addActions.first()->isEnabled()) {
      m_addActions.first()->trigger();
    }
  });
}

void WebSearchTab::buildAddEntries(bool playApart) {
  m_popup = new QMenu(this);
  m_popup->setObjectName(m_names.Popup);
  m_popup->setToolTipsVisible(true);
  static const char *const texts[] = {"Add to queue", "Add to queue (paused)", "Add as first",
                                      "Add as first (paused)", "Play NZB"};
  const QKeySequence keys[] = {
      QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::CTRL | Qt::Key_P),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_W)};
  // The tag ties together the text, the shortcut, the object name and the number given to
  // addToQueue, so these lists must keep the same order. A names list that is too short gives an
  // empty object name.
  for (int tag = 0; tag < 5; ++tag) {
    if (tag == 4 && playApart) {
      m_popup->addSeparator();
    }
    auto *a = new QAction(QString::fromLatin1(texts[tag]), m_popup);
    a->setObjectName(m_names.AddEntries.value(tag));
    a->setShortcut(keys[tag]);
    connect(a, &QAction::triggered, this, [this, tag] { addToQueue(tag); });
    addKeyedEntry(a, true);
    m_addActions << a;
  }
  m_popup->addSeparator();
}

void WebSearchTab::addKeyedEntry(QAction *action, bool shown) {
  if (shown) {
    m_popup->addAction(action);
  }
  // The shortcuts act while the tree has the focus.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Each entry goes on the tree, shown or not: the tree is what its shortcut is tied to, and
  // popupAction searches the tree's actions, which is how it also finds entries that the menu
  // lacks.
  m_tree->addAction(action);
}

QAction *WebSearchTab::popupAction(const QString &objectName) const {
  for (QAction *a : m_tree->actions()) {
    if (a->objectName() == objectName) {
      return a;
    }
  }
  return nullptr;
}

void WebSearchTab::offerEntries(bool anySelected) {
  for (QAction *a : m_addActions) {
    a->setEnabled(anySelected && !m_busy);
  }
  // "Play NZB" is tag 4 and gets a second decision: it is passed whether adding is possible, read
  // from entry 0 as just set, and whether something is playing. An unset Playing callback counts
  // as not playing.
  SearchTabControls::offerPlay(m_addActions.at(4), m_addActions.at(0)->isEnabled(),
                               m_host.Playing && m_host.Playing());
}

void WebSearchTab::ApplyLanguage() {
  // While busy the button carries the spinner's caption, which must not be overwritten; endRequest
  // fetches the text in the language then current. The status changes only while the tree is
  // empty, so a result count stays.
  if (!m_busy) {
    m_searchButton->setText(LangText(LangConst::str_search));
    if (m_model && m_model->rowCount() == 0) {
      m_statusLabel->setText(LangText(LangConst::str_noresults));
    }
  }
}

void WebSearchTab::ApplyProxySettings() {
  if (m_host.Settings) {
    m_http->applyProxySettings(*m_host.Settings);
  }
}

// Requests -----------------------------------------------------------------

void WebSearchTab::beginRequest() {
  m_busy = true;
  // Cleared at the start so that lastFailure speaks of this request and not of the one before.
  m_lastFailure.clear();
  m_searchButton->setEnabled(false);
  m_searchButton->setText(SearchSpinner::busyCaption());
  m_abortButton->setEnabled(true);
  m_spinner.reset();
}

// Sets fixed values, so a second call when already idle, such as from requestDone after an abort,
// changes nothing.
void WebSearchTab::endRequest() {
  m_searchButton->setText(LangText(LangConst::str_search));
  m_searchButton->setEnabled(true);
  m_abortButton->setEnabled(false);
  m_busy = false;
}

void WebSearchTab::abortRequest() {
  m_http->abort(); // its end reports the abort
  endRequest();
}

void WebSearchTab::reportFailure(const SearchHttp::Result &result) {
  // The network's reason in the window's language; the log keeps Qt's English.
  SearchHttp::Result inWindow = result;
  inWindow.Error = NetworkReasonForWindow(result.Error);
  const QString shown = searchFailureWithReason(inWindow);
  m_statusLabel->setText(shown);
  // An abort still shows in the status label, but lastFailure stays empty for it, so callers can
  // tell it from a real failure.
  m_lastFailure = result.Aborted ? QString() : shown;
  transmitmsg(false,
              m_names.LogPrefix + LangEnglish(LangConst::search_request_failed)
                                      .arg(searchUrlForLog(result.Url), result.Error)
                                      .arg(result.Status),
              2);
}

// Only logs; the status label is left to the caller. The address comes from the client's last
// request because no result is passed in.
void WebSearchTab::logUnreadable(int bytes) {
  transmitmsg(false,
              m_names.LogPrefix + LangEnglish(LangConst::search_page_unreadable)
                                      .arg(searchUrlForLog(m_http->lastUrl()))
                                      .arg(bytes),
              2);
}

void WebSearchTab::rememberSearch() {
  // Without settings the history is limited to 10 entries.
  SearchTabControls::rememberSearch(
      m_searchCombo, m_host.Settings ? m_host.Settings->GlobalSearchHistoryLimit : 10);
}

void WebSearchTab::showNfo(const QByteArray &page, const QString &fallbackBase,
                           const SearchNfoMarkers &markers) {
  // An error is shown and logged but does not end the method. The viewer gets its text from the
  // returned bytes and not from the file, which is why the stored file can be deleted at the end
  // when SaveViewedNFOFile is off. Without settings the file stays.
  const SearchNfoOutcome out = storeSearchNfo(page, fallbackBase, markers, m_host.NfoFolder);
  if (!out.Error.isEmpty()) {
    m_statusLabel->setText(out.Error);
    transmitmsg(false, m_names.LogPrefix + out.Error, 2);
  }
  if (m_host.NfoWindows) {
    m_host.NfoWindows->open(out.Caption, NfoText::displayText(out.Bytes), false);
  }
  if (!out.Path.isEmpty() && m_host.Settings && !m_host.Settings->SaveViewedNFOFile) {
    QFile::remove(out.Path);
  }
}

void WebSearchTab::showStatusFor3Seconds(const QString &text) {
  m_timedStatus->show(text, this);
}

// Filter, selection, settings ------------------------------------------------

void WebSearchTab::onfiltertimerTimer() {
  // Stopping matters when this is called directly: a timeout still pending would apply the same
  // filter again. Without settings the filter ignores case.
  m_filterTimer.stop();
  m_filterWords = SearchTabControls::applyFilter(
      m_filterEdit, m_filterToggle, m_proxy,
      !m_host.Settings || m_host.Settings->CaseInsensitiveSubjectfilters);
}

QList<int> WebSearchTab::selectedRecords() const {
  return SearchTabControls::selectedRecords(m_tree);
}

// Takes record numbers, not rows of the view, since sorting and filtering change which row a
// record stands in.
void WebSearchTab::selectRecords(const QList<int> &records) {
  SearchTabControls::selectRecords(m_tree, records);
}

// Saves before the base class handles the event, while the controls still hold their state.
void WebSearchTab::closeEvent(QCloseEvent *event) {
  SaveSettings(true);
  QWidget::closeEvent(event);
}

// Only picks the path from the host's folder and the tab's file name; LoadSettingsFromFile of the
// tab decides what is read.
void WebSearchTab::LoadSettings(bool Full) {
  LoadSettingsFromFile(
      SearchTabControls::settingsFileToRead(m_host.MiscFolder, m_names.SettingsFile), Full);
}

void WebSearchTab::SaveSettings(bool Full) {
  SaveSettingsToFile(
      SearchTabControls::settingsFileToWrite(m_host.MiscFolder, m_names.SettingsFile), Full);
}

void WebSearchTab::loadHistory(const IniFile &ini, const QString &section, const QString &key) {
  // Emptied first so that loading twice does not double the list. The edit text is cleared last,
  // because filling an empty combo box selects its first item and would leave an old search in the
  // box.
  m_searchCombo->clear();
  m_searchCombo->addItems(SplitComboHistory(ini.readString(section, key, {})));
  m_searchCombo->setEditText(QString());
}

// Only fills ini; the file itself is written by writeSettings.
void WebSearchTab::saveHistory(IniFile &ini, const QString &section, const QString &key) const {
  ini.writeString(section, key, JoinComboHistory(SearchTabControls::items(m_searchCombo)));
}

// A failed save is logged and not returned, so the caller goes on without learning of it.
void WebSearchTab::writeSettings(IniFile &ini, const QString &fileName) {
  QString error;
  if (!ini.save(fileName, &error)) {
    transmitmsg(false, m_names.LogPrefix + error, 2);
  }
}
