#pragma once

#include <QList>
#include <QString>

class QueueTreeNode;

// One line of a LIST ACTIVE answer as the newsgroup tree shows it.
struct TGroupListEntry {
  QString Name;
  qint64 ArticleCount = 0;
  bool Posting = false;
  bool operator==(const TGroupListEntry &) const = default;
};

// What the result processing needs from the windows and threads above the
// queue: the shell's panels, tray, sound and dialogs, the newsgroup tree, the
// decoder and play threads and the statistics. The main window supplies one;
// every default does nothing.
class DownloadResultServices {
public:
  virtual ~DownloadResultServices() = default;

  // An NFO viewer window with the header text of a header-only file.
  virtual void ShowHeaderText(const QString &caption, const QString &text) {
    Q_UNUSED(caption);
    Q_UNUSED(text);
  }
  // The queue-size text of the status bar.
  virtual void Updatequeuesizepanel() {}
  // The quota text of the status bar (msb_springpanel).
  virtual void ShowQuotaText(const QString &text) { Q_UNUSED(text); }
  // Shows DeferredWarningText later on the main thread (msgdialogtimer).
  virtual void StartDeferredWarning() {}
  // Wakes the decoder thread after a job was queued (unless held for space).
  virtual void ResumeDecoder() {}
  // The newsgroup tree was rebuilt from a LIST answer.
  virtual void GroupListReady(const QList<TGroupListEntry> &groups, int processed, int total) {
    Q_UNUSED(groups);
    Q_UNUSED(processed);
    Q_UNUSED(total);
  }
  // The server refused the LIST request (its answer); the list stays.
  virtual void GroupListRefused(const QString &answer) { Q_UNUSED(answer); }
  // A decoded file marked to be opened.
  virtual void OpenDecodedFile(const QString &path) { Q_UNUSED(path); }
  // A collection reached 100 %: tray balloon and sound as the settings say.
  virtual void AnnounceFinishedCollection(QueueTreeNode *collection) { Q_UNUSED(collection); }
  // The statistics' record of a finished collection (TOptions.DownloadHistory).
  virtual void AddDownloadHistoryRecord(const QString &name) { Q_UNUSED(name); }
  // The row of an owed report (reportKey), returning once it is in the file:
  // written once for a key, so giving the report again after a stop adds no
  // second row.
  virtual void AddReportHistoryRecord(const QString &name, const QString &reportKey) {
    Q_UNUSED(reportKey);
    AddDownloadHistoryRecord(name);
  }
  // A RAR volume of a collection that plays while downloading; firstVolume is
  // true when the play thread is to be started with it.
  virtual void PlayArchive(QueueTreeNode *collection, const QString &path, bool firstVolume) {
    Q_UNUSED(collection);
    Q_UNUSED(path);
    Q_UNUSED(firstVolume);
  }
  // The collection lacks its index PAR2 file: the deferred Abort/Ignore
  // question (NoPar2DialogText and friends are set before this call).
  virtual void StartNoPar2Dialog() {}
};
