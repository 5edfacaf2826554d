/*
 * Shows one dialog that passes the same search words to several search services, each described by
 * a set of callbacks and a tick box. The search and fill buttons both record the words in the
 * history, create missing targets and fill the ticked ones; searching also starts those that are
 * idle and reports their indexes through a signal. Services and tick boxes are matched by
 * position, so the two lists must keep the same order and length. Closing writes the history and
 * the ticks back to the options and the services.
 */
#include "search/ui/TGlobalsearch.h"

#include "foundation/Options.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/LanguageHook.h"
#include "search/SearchTarget.h"
#include "search/ui/SearchTabControls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The options are held by reference and have to outlive the dialog. Since closing deletes it, it
// must be created with new, and callers can't rely on their pointer after close().
TGlobalsearch::TGlobalsearch(QList<GlobalSearchService> services, TOptions &options,
                             QWidget *parent)
    : QDialog(parent), m_services(std::move(services)), m_options(options) {
  setObjectName(QStringLiteral("Globalsearch"));
  setWindowTitle(QStringLiteral("Global search"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto *layout = new QVBoxLayout(this);
  m_combo = new QComboBox(this);
  m_combo->setObjectName(QStringLiteral("globalsearch_combo"));
  m_combo->setEditable(true);
  m_combo->setMaxVisibleItems(8);
  // Enter must not insert the text by itself; the history is updated through rememberSearch() in
  // the button handlers.
  m_combo->setInsertPolicy(QComboBox::NoInsert);
  m_combo->setToolTip(QStringLiteral("Enter words to search for"));
  m_combo->setMinimumWidth(300);
  m_combo->addItems(SplitComboHistory(m_options.GSsearchstrings));
  // Adding items to an empty combo box selects the first one, so the text is cleared afterwards to
  // open with an empty field.
  m_combo->setEditText(QString());
  m_combo->lineEdit()->installEventFilter(this);
  layout->addWidget(m_combo);
  auto *checks = new QGridLayout;
  for (int i = 0; i < m_services.size(); ++i) {
    const GlobalSearchService &s = m_services.at(i);
    auto *box = new QCheckBox(s.Caption, this);
    box->setObjectName(s.CheckName);
    // A service without a Ticked pointer starts unticked, and storeSettings() skips it.
    box->setChecked(s.Ticked && *s.Ticked);
    // A tab that does not show (hidden or undocked) keeps its tick.
    box->setEnabled(!s.Shown || s.Shown());
    // Three boxes to a row: the service at index 4 lands in row 1, column 1.
    checks->addWidget(box, i / 3, i % 3);
    m_checks << box;
  }
  layout->addLayout(checks);
  auto *buttons = new QHBoxLayout;
  const auto button = [this, buttons](const char *name, const char *text, const char *hint) {
    auto *b = new QPushButton(QLatin1String(text), this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1String(hint));
    // Push buttons in a dialog are auto-default otherwise, and Enter could then press one of them;
    // Enter is handled in eventFilter() instead.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  connect(button("searchbutton", "Search", "Initiate search in selected search engines"),
          &QPushButton::clicked, this, &TGlobalsearch::searchbuttonClick);
  connect(button("fillbutton", "Fill", "Only fill search words in selected search engines"),
          &QPushButton::clicked, this, &TGlobalsearch::fillbuttonClick);
  connect(button("cancelbutton", "Cancel", "Close global search"), &QPushButton::clicked, this,
          &TGlobalsearch::cancelbuttonClick);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  new LanguageHook(this);
}

QCheckBox *TGlobalsearch::checkBox(const QString &name) const {
  for (QCheckBox *box : m_checks) {
    if (box->objectName() == name) {
      return box;
    }
  }
  return nullptr;
}

// Works in two passes: first creates the missing targets of services that show, ticked or not,
// then hands the words to the ticked ones. A service without a Shown callback counts as showing.
void TGlobalsearch::FillSearchBoxes() {
  for (const GlobalSearchService &s : m_services) {
    if ((!s.Shown || s.Shown()) && s.Existing && !s.Existing() && s.Make) {
      s.Make();
    }
  }
  const QString words = m_combo->currentText();
  // Blank input leaves the words in the targets untouched, though the targets made above remain.
  if (words.trimmed().isEmpty()) {
    return;
  }
  for (int i = 0; i < m_services.size(); ++i) {
    // Asked again rather than remembered, because the first pass may just have created the target;
    // null means there is still none.
    SearchTarget *target = m_services.at(i).Existing ? m_services.at(i).Existing() : nullptr;
    if (m_checks.at(i)->isChecked() && target) {
      target->setSearchWords(words);
    }
  }
}

// The history is updated before close(), whose closeEvent() saves the items the combo box holds by
// then.
void TGlobalsearch::searchbuttonClick() {
  SearchTabControls::rememberSearch(m_combo, m_options.GlobalSearchHistoryLimit);
  FillSearchBoxes();
  QList<int> started;
  for (int i = 0; i < m_services.size(); ++i) {
    SearchTarget *target = m_services.at(i).Existing ? m_services.at(i).Existing() : nullptr;
    // A busy tab is skipped; it keeps the new words in its box.
    if (m_checks.at(i)->isChecked() && target && target->searchIdle()) {
      target->startSearch();
      started << i;
    }
  }
  // Carries positions in m_services, not in the ticked subset: if only the first and third start,
  // the list is 0, 2. It may be empty.
  emit searchesStarted(started);
  close();
}

void TGlobalsearch::fillbuttonClick() {
  SearchTabControls::rememberSearch(m_combo, m_options.GlobalSearchHistoryLimit);
  FillSearchBoxes();
  close();
}

// Ticks changed before cancelling are kept too, as close() passes through closeEvent(); the typed
// words aren't added to the history.
void TGlobalsearch::cancelbuttonClick() {
  close();
}

// Takes effect once; after the first call, later changes to the ticks or the history aren't
// written.
void TGlobalsearch::storeSettings() {
  if (m_stored) {
    return;
  }
  m_stored = true;
  m_options.GSsearchstrings = JoinComboHistory(SearchTabControls::items(m_combo));
  for (int i = 0; i < m_services.size(); ++i) {
    if (m_services.at(i).Ticked) {
      *m_services.at(i).Ticked = m_checks.at(i)->isChecked();
    }
  }
}

void TGlobalsearch::closeEvent(QCloseEvent *event) {
  storeSettings();
  QDialog::closeEvent(event);
}

// Return and keypad Enter in the edit field start the search. Returning true consumes the key, so
// neither the field nor the dialog acts on it as well.
bool TGlobalsearch::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_combo->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      searchbuttonClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
