#pragma once

#include <QString>

class ConnectionControl;
struct DownloadQueues;
struct XpatSearchButtons;

// What the XPAT tab asks of the download workers: the "XPAT" and "GetGroups"
// jobs in SpecialJobs, the search's running state (the hand-out's Search and
// Abort buttons) and the abort. Main thread only.
class XpatSearch {
public:
  XpatSearch(DownloadQueues &queues, XpatSearchButtons &buttons, ConnectionControl *connections);

  struct Request {
    QString Group;
    QString Text;
    bool Wildmat = false;
    bool CaseSensitive = false;
    bool ByPoster = false;
    QString LastCount;   // "Last msg"; "0": all
    QString FromArticle; // "From msg"; "0": none
  };
  // Queues the search; false (nothing queued) without a group or text, or
  // while a search runs.
  bool search(const Request &request);
  // Stops the running search: the workers' XPAT tasks end, the waiting
  // matches are dropped and the first waiting "XPAT" job is removed. Every
  // other job (a waiting newsgroup list fetch) and the downloads go on.
  void abort();
  void fetchGroups();
  bool running() const;
  bool abortEnabled() const;

private:
  DownloadQueues &m_queues;
  XpatSearchButtons &m_buttons;
  ConnectionControl *m_connections;
};
