// The statistics window's download-history page: browsing and searching the
// history a page at a time, copying names, clearing and compacting it.
#include "foundation/HistoryEntryText.h"
#include "foundation/LangConsts.h"
#include "shell/ui/ErrorBox.h"
#include "stats/DownloadHistory.h"
#include "stats/StatsRecorder.h"
#include "stats/ui/TStatsForm.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>

// Browse, search and the two arrows share one path: the buttons are disabled, a pager call runs
// inside guarded, its rows replace the list, and UpdatePageStatus sets the buttons again from the
// pager's status. The pager holds the position in the history, while the tree holds just the rows
// on show. Failures queue up in guarded and are shown by flushFailures at the end of a handler.
void TStatsForm::setHistoryButtons(bool enabled) {
  for (QToolButton *b : {m_browseButton, m_searchButton, m_dhLeft, m_dhRight}) {
    b->setEnabled(enabled);
  }
}

void TStatsForm::showHistoryRows(const QVector<THistoryNodeData> &rows) {
  m_dhtree->setUpdatesEnabled(false);
  m_dhtree->clear();
  QList<QTreeWidgetItem *> items;
  for (const THistoryNodeData &row : rows) {
    auto *item = new QTreeWidgetItem(
        {ShownHistoryEntry(row.Name), QLocale().toString(row.Date, QLocale::ShortFormat)});
    item->setData(0, Qt::UserRole, row.Name); // as kept, for a change of language
    item->setData(1, Qt::UserRole, row.Date);
    items << item;
  }
  // The tree takes ownership of the items here, so the clear() of the next page deletes them.
  m_dhtree->addTopLevelItems(items);
  m_dhtree->setUpdatesEnabled(true);
}

// Works from the kept name, since the shown text may already be in the former language. Items are
// changed in place, so the selection and the page stay as they are.
void TStatsForm::retranslateHistoryRows() {
  for (int i = 0; i < m_dhtree->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = m_dhtree->topLevelItem(i);
    item->setText(0, ShownHistoryEntry(item->data(0, Qt::UserRole).toString()));
  }
}

// Must follow each setHistoryButtons(false), after a failed step too, or the buttons would stay
// disabled. Page 2 of 5 reads "2/5".
void TStatsForm::UpdatePageStatus() {
  const HistoryPager::Status s = m_pager.status();
  if (s.NoResults) {
    m_dhStatus->setText(LangText(LangConst::str_noresults));
  } else {
    m_dhStatus->setText(QStringLiteral("%1/%2").arg(s.Page).arg(s.PageCount));
  }
  m_dhLeft->setEnabled(s.LeftEnabled);
  m_dhRight->setEnabled(s.RightEnabled);
  m_browseButton->setEnabled(true);
  m_searchButton->setEnabled(true);
  flushFailures();
}

void TStatsForm::dh_browse_buttonClick() {
  m_dhStatus->setText(LangText(LangConst::stats_browsing));
  setHistoryButtons(false);
  // The pager call is evaluated before showHistoryRows clears the tree, so when it fails the
  // former rows stay.
  guarded(LangConst::main_errormsg9, [this] { showHistoryRows(m_pager.browse()); });
  UpdatePageStatus();
}

void TStatsForm::dh_search_buttonClick() {
  m_dhStatus->setText(LangText(LangConst::stats_searching));
  setHistoryButtons(false);
  const QString text = m_searchEdit->text();
  guarded(LangConst::main_errormsg9, [&] { showHistoryRows(m_pager.search(text)); });
  UpdatePageStatus();
}

void TStatsForm::dh_right_buttonClick() {
  setHistoryButtons(false);
  guarded(LangConst::main_errormsg9, [this] { showHistoryRows(m_pager.next()); });
  UpdatePageStatus();
}

void TStatsForm::dh_left_buttonClick() {
  setHistoryButtons(false);
  guarded(LangConst::main_errormsg9, [this] { showHistoryRows(m_pager.previous()); });
  UpdatePageStatus();
}

// Copies the shown texts in list order, whatever the order of selection: rows a and b give
// "a\r\nb", with no line end after the last. With nothing selected the clipboard keeps its
// content.
void TStatsForm::copy_menuitemClick() {
  QStringList names;
  for (int i = 0; i < m_dhtree->topLevelItemCount(); ++i) {
    if (m_dhtree->topLevelItem(i)->isSelected()) {
      names << m_dhtree->topLevelItem(i)->text(0);
    }
  }
  if (!names.isEmpty()) {
    QApplication::clipboard()->setText(names.join(QStringLiteral("\r\n")));
  }
}

void TStatsForm::dh_functions_Cleardownloadhistory_menuitemClick() {
  const QString question = LangText(LangConst::stats_deletehistory);
  const bool yes = m_context.Confirm ? m_context.Confirm(this, question)
                                     : QMessageBox::warning(this, windowTitle(), question,
                                                            QMessageBox::Yes | QMessageBox::No) ==
                                           QMessageBox::Yes;
  if (!yes) {
    return;
  }
  // The rows go only once the pager has cleared the history; after a failure they stay listed.
  if (guarded(LangConst::main_errormsg9, [this] { m_pager.clear(); })) {
    m_dhtree->clear();
  }
  UpdatePageStatus();
}

void TStatsForm::dh_functions_Compactdatabase_menuitemClick() {
  if (guarded(LangConst::stats_compact_failed, [this] {
        // The temporary DownloadHistory is gone before the box for success comes up.
        DownloadHistory(miscPath(StatsRecorder::DownloadHistoryFile)).compact();
      })) {
    ShowErrorBox(this, LangText(LangConst::stats_compact_done), QString(), QMessageBox::Information)
        ->setObjectName(QStringLiteral("compact_done_message"));
  }
  flushFailures();
}
