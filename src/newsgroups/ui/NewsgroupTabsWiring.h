#pragma once

#include "newsgroups/XpatQueueing.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class ConnectionControl;
class GroupListModel;
class MainWorkerHost;
class NewsgroupsTab;
class NzbImportServices;
class QueueModel;
class SelectNameHost;
class TaskHandout;
class TZendrikMainForm;
class XpatResultModel;
class XpatSearch;
class XpatTab;
class ZendrikRuntime;
struct DownloadQueues;
struct TOptions;

// What the two tabs of the news server's own search use of the program.
struct NewsgroupTabsParts {
  QueueModel *Queue = nullptr;
  DownloadQueues *Downloads = nullptr;
  TaskHandout *Handout = nullptr;
  ConnectionControl *Connections = nullptr; // null: no worker to stop on abort
  MainWorkerHost *Workers = nullptr;        // null: the range fields stay as typed
  NzbImportServices *QueueServices = nullptr;
  TOptions *Settings = nullptr;
  QString MiscFolder; // allgroups.zdk
  SelectNameHost *NameDialog = nullptr;
};

// Puts the Newsgroups and XPAT tabs into the main window and joins them to
// the download engine: the newsgroup list is read from allgroups.zdk at the
// first visit of either tab and written when the program ends if it
// changed; searches and list fetches go to the workers; the results are
// taken twice a second and aged every minute while the XPAT tab is shown.
class NewsgroupTabsWiring : public QObject {
  Q_OBJECT
public:
  NewsgroupTabsWiring(TZendrikMainForm &window, const NewsgroupTabsParts &parts);
  // On the running program's engine and settings; the runtime hands its LIST
  // answers and the status of queued files to the tabs' lists meanwhile.
  NewsgroupTabsWiring(TZendrikMainForm &window, ZendrikRuntime &runtime,
                      SelectNameHost *nameDialog);
  ~NewsgroupTabsWiring() override;

  GroupListModel &groups() { return *m_groups; }
  XpatResultModel &results() { return *m_results; }
  XpatSearch &search() { return *m_search; }
  NewsgroupsTab *newsgroupsTab() const;
  XpatTab *xpatTab() const;
  QString groupListPath() const;

  // allgroups.zdk into the list, once.
  void loadGroupList();
  // Writes allgroups.zdk when the list changed since it was read.
  void saveGroupList();
  // The popup's queueing entries over the selected rows.
  void XPAT_addtoqueuemenuitemClick(XpatQueueing::Tag tag);
  // Export to NZB: asks for the file, then exportSelection.
  void XPAT_exporttoNZBmenuitemClick();
  bool exportSelection(const QString &path, QString *error = nullptr);
  // The 500 ms work: results into rows, the buttons' state.
  void updatexpatlist();
  void XPATage();
  // GlobalDropdownLimit to the XPAT search box (when made and after the
  // options dialog's OK).
  void ApplyDropDownLimit();

signals:
  // A message for the user (the damaged list file, a failed export).
  void messageRequested(const QString &text);

private:
  void tabShown(const QString &sheet);

  QPointer<TZendrikMainForm> m_window;
  QPointer<ZendrikRuntime> m_runtime;
  NewsgroupTabsParts m_parts;
  std::unique_ptr<GroupListModel> m_groups;
  std::unique_ptr<XpatResultModel> m_results;
  std::unique_ptr<XpatSearch> m_search;
  QPointer<NewsgroupsTab> m_newsgroupsTab;
  QPointer<XpatTab> m_xpatTab;
  QTimer m_resultTimer;
  QTimer m_ageTimer;
  QDateTime m_lastAgeing;
  bool m_xpatShown = false;
};
