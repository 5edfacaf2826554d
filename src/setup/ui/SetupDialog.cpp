/*
 * Builds the options window from two parallel tables, tree nodes and page builders, and takes the
 * settings from editing to saving. Bound controls are filled from the working copy m_copy through
 * m_bindings and read back at OK, while the server list, the weekly schedule, the language and the
 * search history are changed in the copy directly. The tree's current item decides the visible
 * page through setuptreeChange(), whether the user or showPage() selected it. OK stores, checks
 * and makes folders before m_apply gets the copy; a refusal on the way keeps the window open with
 * a message.
 */
#include "setup/ui/SetupDialog.h"

#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/TextFormat.h"
#include "foundation/ui/LanguageHook.h"
#include "setup/ui/CategoriesDialog.h"
#include "setup/ui/SchedulerGrid.h"
#include "setup/ui/ServersPage.h"
#include "setup/ui/SetupPageBuilder.h"
#include "setup/ui/SetupPages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#define S QStringLiteral

namespace {

// The parent has to be an earlier node because addnodes() looks it up among the items already
// made: setuptree_proxy has parent 6, the node of "Connpage". Inserting a node shifts the later
// positions, so the parent numbers, PageBuilders and the 4 in buildPages() must follow.
struct TSetupNode {
  LangConst caption;
  int parent; // position of an earlier node, -1: top level
  const char *page;
};

// The tree's nodes in order; node i shows page i.
constexpr TSetupNode SetupNodes[] = {
    {LangConst::setuptree_download, -1, "Downpage"},
    {LangConst::setuptree_download2, 0, "Down2page"},
    {LangConst::setuptree_nzb, -1, "NZB1page"},
    {LangConst::setuptree_nzb2, 2, "NZB2page"},
    {LangConst::setuptree_servers, -1, "Serverspage"},
    {LangConst::setuptree_Log, -1, "Logpage"},
    {LangConst::setuptree_connection, -1, "Connpage"},
    {LangConst::setuptree_proxy, 6, "proxypage"},
    {LangConst::setuptree_scheduler, -1, "Schedpage"},
    {LangConst::setuptree_par2, -1, "par2page"},
    {LangConst::setuptree_unrar, 9, "Unrarpage"},
    {LangConst::setuptree_miscellaneous, -1, "Misc1page"},
    {LangConst::setuptree_miscellaneous2, 11, "Misc2page"},
    {LangConst::setuptree_miscellaneous3, 11, "Misc3page"},
    {LangConst::setuptree_userinterface, -1, "UI1page"},
    {LangConst::setuptree_userinterface2, 14, "UI2page"},
    {LangConst::setuptree_nzbplay, -1, "NZBplaypage"},
};
// Also the size of PageBuilders, where a forgotten last entry would compile as null and get the
// scheduler page.
constexpr int NodeCount = int(std::size(SetupNodes));

using PageFunction = void (*)(SetupPageBuilder &);
// The settings pages by node; null: a page the dialog builds itself.
constexpr PageFunction PageBuilders[NodeCount] = {
    buildDownloadPage, buildDownload2Page, buildNzbPage,           buildNzb2Page,
    nullptr,           buildLogPage,       buildConnectionPage,    buildProxyPage,
    nullptr,           buildPar2Page,      buildUnrarPage,         buildMisc1Page,
    buildMisc2Page,    buildMisc3Page,     buildUserInterfacePage, buildUserInterface2Page,
    buildNzbPlayPage};

QPushButton *bottomButton(QWidget *parent, const char *name, const QString &caption,
                          const QString &hint) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  return b;
}

} // namespace

// m_bindings is built on m_copy, so m_copy has to stay declared before it in the class.
SetupDialog::SetupDialog(const TOptions &options, const TMultiservers &servers, Apply apply,
                         QWidget *parent)
    : QDialog(parent), m_copy(options, servers), m_bindings(m_copy), m_apply(std::move(apply)) {
  setObjectName(S("SetupForm"));
  setProperty("languageSection", S("TSetupForm"));
  setWindowTitle(S("Setup"));
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(820, 640);

  m_tree = new QTreeWidget(this);
  m_tree->setObjectName(S("setuptree"));
  m_tree->setHeaderHidden(true);
  m_tree->setMinimumWidth(170);
  m_pageName = new QLabel(this);
  m_pageName->setObjectName(S("pagename_label"));
  QFont bold = m_pageName->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  m_pageName->setFont(bold);
  m_pages = new QStackedWidget(this);
  m_pages->setObjectName(S("setup_pagec"));

  m_language = new QComboBox(this);
  m_language->setObjectName(S("language_combobox"));
  m_language->setToolTip(S("Choose language file"));
  m_language->setMinimumWidth(140);
  auto *clear = bottomButton(this, "setup_clearhistbutton", S("Clear history"),
                             S("Clear search string history"));
  auto *ok = bottomButton(this, "setup_okbutton", S("OK"), S("Save options and exit setup"));
  auto *cancel = bottomButton(this, "setup_cancelbutton", S("Cancel"),
                              S("Exit setup without changing options"));
  ok->setDefault(true);

  auto *right = new QWidget(this);
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(m_pageName);
  rightLayout->addWidget(m_pages, 1);
  auto *split = new QSplitter(this);
  split->addWidget(m_tree);
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  split->setSizes({190, 630});
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(m_language);
  bottom->addWidget(clear);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(bottom);

  // The pages are built first: their builders get m_bindings, which load() fills from the copy
  // further down, and a selection in the tree needs a page to switch to.
  buildPages();
  addnodes();
  connect(m_tree, &QTreeWidget::currentItemChanged, this, &SetupDialog::setuptreeChange);
  connect(ok, &QPushButton::clicked, this, &SetupDialog::setup_okbuttonClick);
  connect(cancel, &QPushButton::clicked, this, &SetupDialog::setup_cancelbuttonClick);
  connect(clear, &QPushButton::clicked, this, &SetupDialog::setup_clearhistbuttonClick);
  // The button is made by a page builder, so it can be found only by its object name and only
  // after buildPages().
  if (auto *categories = findChild<QPushButton *>(S("Categories_button"))) {
    connect(categories, &QPushButton::clicked, this, &SetupDialog::Categories_buttonClick);
  }

  // The window's texts from the language, then the settings into the controls.
  new LanguageHook(this, [this] {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
      (*it)->setText(0, LangText(SetupNodes[(*it)->data(0, Qt::UserRole).toInt()].caption));
    }
    // Follows the captions, because the page title is put together from the current item's text.
    setuptreeChange();
  });
  m_bindings.load();
  // These three fields are changed by direct writes to the copy, from the language list, the clear
  // button and the grid, and not through a bound control, so they are tracked by hand.
  m_copy.track(&TOptions::Language);
  m_copy.track(&TOptions::GSsearchstrings);
  m_copy.track(&TOptions::WeekSchedule);
  FillLanguageList();
  connect(m_language, &QComboBox::currentIndexChanged, this, &SetupDialog::language_comboboxChange);
  m_tree->expandAll();
  // Selecting the node is enough: the tree's signal sets the title and the page.
  showPage(0);
  m_tree->setFocus();
}

// Left to the base class, this child would be deleted only after m_copy, whose opened() it was
// given, is already destroyed.
SetupDialog::~SetupDialog() {
  // The categories dialog goes with this one, its rows discarded.
  delete m_categories;
}

void SetupDialog::buildPages() {
  // Pages are added in node order, since the stack index is used as the node number everywhere
  // else. The nodes without a builder are 4, the servers, and 8, the scheduler.
  for (int i = 0; i < NodeCount; ++i) {
    QWidget *content = nullptr;
    if (PageBuilders[i] != nullptr) {
      content = new QWidget;
      SetupPageBuilder builder(content, m_bindings);
      PageBuilders[i](builder);
    } else if (i == 4) {
      // The page works on the copy's list by reference, so its edits need no storing at OK, only
      // check().
      m_servers = new ServersPage(m_copy.servers());
      content = m_servers;
    } else {
      content = schedulerPage();
    }
    // Long pages scroll instead of growing the dialog.
    auto *scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QString::fromLatin1(SetupNodes[i].page));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content->setObjectName(QString::fromLatin1(SetupNodes[i].page) + S("_content"));
    // The scroll area takes ownership of the content, which was made without a parent.
    scroll->setWidget(content);
    m_pages->addWidget(scroll);
  }
  if (m_servers) {
    // Stays disabled until setWizardRunner() brings something to run.
    m_servers->runWizardButton()->setEnabled(false);
    connect(m_servers->runWizardButton(), &QPushButton::clicked, this,
            &SetupDialog::runwizard_buttonClick);
  }
}

QWidget *SetupDialog::schedulerPage() {
  // The grid edits the copy's weekly schedule in place.
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  auto *grid = new SchedulerGrid(page);
  grid->setSchedule(&m_copy.edited().WeekSchedule);
  layout->addWidget(grid);
  layout->addStretch(1);
  return page;
}

void SetupDialog::addnodes() {
  QList<QTreeWidgetItem *> items;
  for (int i = 0; i < NodeCount; ++i) {
    const TSetupNode &node = SetupNodes[i];
    auto *item =
        node.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[node.parent]);
    item->setText(0, LangText(node.caption));
    // The node number ties the item to its caption and its page; the tree's own nesting says
    // nothing about the page index.
    item->setData(0, Qt::UserRole, i);
    items.append(item);
  }
}

int SetupDialog::pageCount() const {
  return m_pages->count();
}

// Null when there is no such node.
QWidget *SetupDialog::page(int node) const {
  return m_pages->widget(node);
}

// Only moves the tree's selection; the page follows through setuptreeChange(). A number that no
// item carries changes nothing.
void SetupDialog::showPage(int node) {
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toInt() == node) {
      m_tree->setCurrentItem(*it);
      return;
    }
  }
}

void SetupDialog::setuptreeChange() {
  const QTreeWidgetItem *item = m_tree->currentItem();
  if (!item) {
    return;
  }
  m_pageName->setText(FormatText(LangText(LangConst::setup_pagename_label), {item->text(0)}));
  m_pages->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
}

void SetupDialog::setWizardRunner(WizardRunner run) {
  m_wizard = std::move(run);
  m_servers->runWizardButton()->setEnabled(bool(m_wizard));
}

void SetupDialog::runwizard_buttonClick() {
  // The wizard's result replaces the whole list in the copy, including edits made on the Servers
  // page since the dialog opened.
  if (m_wizard && m_wizard(this)) {
    reloadServers(Servers);
  }
}

void SetupDialog::reloadServers(const TMultiservers &servers) {
  // Assigned into the existing list, because the Servers page holds a reference to it. Its rows
  // still show the old entries until reload().
  m_copy.servers() = servers;
  m_servers->reload();
}

// Fills the list and LanguageCodes side by side, so that a row number gives its code. A line such
// as "de=Deutsch" is cut at position 2 into the code "de" and the shown name "Deutsch"; lines with
// no "=" or nothing before it are skipped in both.
void SetupDialog::FillLanguageList() {
  const QSignalBlocker block(m_language);
  m_language->clear();
  LanguageCodes.clear();
  m_language->addItem(QString());
  LanguageCodes.append(QString());
  QStringList list;
  LanguageManager.GetLanguageList(list);
  for (const QString &line : list) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) {
      continue;
    }
    LanguageCodes.append(line.left(eq).toLower());
    m_language->addItem(line.mid(eq + 1));
  }
  // An empty setting selects no row, and neither does a code that is not in the list.
  // language_comboboxChange() then returns early, so such a setting survives an OK untouched.
  const qsizetype row = m_copy.edited().Language.isEmpty()
                            ? -1
                            : LanguageCodes.indexOf(m_copy.edited().Language.toLower());
  m_language->setCurrentIndex(int(row));
}

void SetupDialog::language_comboboxChange() {
  const int row = m_language->currentIndex();
  if (row < 0) {
    return; // no row chosen: the setting stays
  }
  const QString code = LanguageCodes.value(row);
  m_copy.edited().Language = code;
  // The empty row only clears the setting, and the language already in use needs no change; this
  // also keeps the call from OK from switching again.
  if (code.isEmpty() || code == LanguageManager.LanguageCode.toLower()) {
    return;
  }
  QString errors;
  // A language that could not be set is not kept in the copy. Errors are shown separately, as the
  // text is looked at after a successful change too.
  if (!RunLanguageChange(code, this, &errors)) {
    m_copy.edited().Language.clear();
  }
  if (!errors.isEmpty()) {
    showMessage(errors, false);
  }
}

// Does not wait for an answer: the box is shown, frees itself when closed, and the caller goes on
// at once.
void SetupDialog::showMessage(const QString &text, bool error) {
  auto *box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Warning, windowTitle(),
                              text, QMessageBox::Ok, this);
  box->setObjectName(S("setup_message_box"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void SetupDialog::showRefused(QWidget *field) {
  if (field == nullptr) {
    field = m_servers;
  }
  // Looks for the page that contains the field, as the field itself does not know its node. The
  // Servers page is not scrolled to here, since its own showRefused() picks the field.
  for (int node = 0; node < m_pages->count(); ++node) {
    QWidget *page = m_pages->widget(node);
    if (page == field || page->isAncestorOf(field)) {
      showPage(node);
      if (auto *scroll = qobject_cast<QScrollArea *>(page); scroll && field != m_servers) {
        scroll->ensureWidgetVisible(field);
      }
      break;
    }
  }
  if (field == m_servers) {
    m_servers->showRefused();
    return;
  }
  field->setFocus(Qt::OtherFocusReason);
  if (auto *edit = qobject_cast<QLineEdit *>(field)) {
    edit->selectAll();
  }
}

// The order matters: the language and the bound controls go into the copy before anything is
// judged, and m_apply sees it only when no error is left. The errors of the bound values and of
// the servers are shown together in one message.
bool SetupDialog::setup_okbuttonClick() {
  language_comboboxChange();
  QStringList refused = m_bindings.store();
  m_lastErrors = refused + m_servers->check();
  if (m_lastErrors.isEmpty()) {
    // Only an OK that nothing else refuses makes the folders typed.
    refused = m_bindings.makeFolders();
    m_lastErrors = refused;
  }
  if (!m_lastErrors.isEmpty()) {
    // `refused` holds only the errors of bound fields or their folders. If it is empty, the
    // servers caused the refusal and null leads to their page; if both failed, the bound field is
    // shown first.
    showRefused(refused.isEmpty() ? nullptr : m_bindings.firstRefused());
    showMessage(m_lastErrors.join(QLatin1Char('\n')), true);
    return false;
  }
  QString error;
  // Without an apply step the dialog simply closes. When saving fails it stays open, so the edits
  // are not lost and OK can be tried again.
  if (m_apply && !m_apply(m_copy, &error)) {
    m_lastErrors = {FormatText(LangText(LangConst::setup_errormsg_save), {error})};
    showMessage(m_lastErrors.first(), true);
    return false;
  }
  close();
  return true;
}

void SetupDialog::setup_cancelbuttonClick() {
  close();
}

void SetupDialog::setup_clearhistbuttonClick() {
  // This part takes effect with OK, while m_clearHistories runs at once and is not undone by
  // Cancel.
  m_copy.edited().GSsearchstrings.clear();
  if (m_clearHistories) {
    m_clearHistories();
  }
}

CategoriesDialog *SetupDialog::categoriesDialog() const {
  return m_categories;
}

void SetupDialog::Categories_buttonClick() {
  // m_categories turns null when that dialog is deleted, so a later click makes a new one.
  if (m_categories) {
    m_categories->raise();
    m_categories->activateWindow();
    return;
  }
  m_categories = new CategoriesDialog(m_copy.opened(), this);
  m_categories->show();
}

// OK and Cancel both come here through close(), so the categories window is closed on either way
// out.
void SetupDialog::closeEvent(QCloseEvent *event) {
  if (m_categories) {
    m_categories->close();
  }
  QDialog::closeEvent(event);
}
