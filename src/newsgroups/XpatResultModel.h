#pragma once

#include "engine/queue/QueueServices.h"
#include "newsgroups/TXPATResultData.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

class Clock;
class QueueModel;
class QueueTreeNode;
struct TOptions;
template <typename T> class JobQueue;
struct TXoverResult;

// The XPAT result list (xptree): overview lines of the matching articles
// merged into one row per post (the subject without its part counter), with
// the found parts, their sizes and ages, and the state of the queued file of
// the same item key. Rows are entered in the queue's XPATIndex and linked
// to queued files of their key, so the queue keeps their status current.
// Main thread only.
class XpatResultModel : public QAbstractTableModel, public QueueServices {
  Q_OBJECT
public:
  // queue: the download queue whose history, files and XPATIndex the rows
  // use (null: rows stand alone).
  XpatResultModel(QueueModel *queue, const TOptions &options, QObject *parent = nullptr);
  ~XpatResultModel() override;

  enum Column {
    SubjectColumn,
    SizeColumn,
    PartsColumn,
    AgeColumn,
    GroupColumn,
    PosterColumn,
    StatusColumn,
    ColumnCount
  };
  // A post announcing more parts than this is not believed (each part gets
  // a slot in three lists): its lines are skipped.
  static constexpr int MaxPartTotal = 100000;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;

  TXPATResultData *row(int r) const { return m_rows.at(size_t(r)).get(); }
  int rowOf(const TXPATResultData *row) const;

  // Merges one overview line (TAB-separated: number, subject, from, date,
  // message id, references, bytes, ...). False with the reason when the line
  // does not read; nothing is changed then.
  bool addOverviewLine(const QString &line, const QString &group, QString *error = nullptr);
  // Takes the waiting overview lines one at a time (the queue's lock held
  // only while taking one). A line that does not read ends the pass with the
  // log entry "XOVER exception" (level 2); the rest wait for the next pass.
  // Returns the lines merged.
  int updatexpatlist(JobQueue<TXoverResult> &results);

  // Copies a queued file's state into its row and repaints it.
  void UpdateXPATNodeStatus(QueueTreeNode *file, TXPATResultData *row, bool inQueue,
                            bool downloaded, bool decoding) override;
  // The Status column's text.
  static QString StatusText(const TXPATResultData &row);
  // Every row's age text anew from its post date, as of now on clock().
  void XPATage();
  // The queue's clock the ages are computed against (the system clock
  // without a queue).
  const Clock &clock() const;
  // Removes every row; queued files lose their link to it.
  void clear();

private:
  TXPATResultData *newRow(const QString &subject, int total, const QString &key,
                          const QString &group);
  void linkToQueue(TXPATResultData *row);
  void rowChanged(TXPATResultData *row);

  QueueModel *m_queue;
  const TOptions &m_options;
  std::vector<std::unique_ptr<TXPATResultData>> m_rows;
  QHash<QString, TXPATResultData *> m_byKey;
  QHash<const TXPATResultData *, int> m_rowIndex;
  QStringList m_headers;
};
