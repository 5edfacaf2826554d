#pragma once

#include "rss/RssFeedFetcher.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>

class Clock;
class SelectNameHost;
class TRSSForm;

// The page control of the main window's RSS tab: a placeholder page with a
// hint while no feed is open, one page per open feed tab, tab headers only
// from two feeds on. Opens, finds, reloads, activates and closes the feed
// tabs by feed id. Main thread only.
class RssPages : public QTabWidget {
  Q_OBJECT
public:
  explicit RssPages(const QString &databasePath, QWidget *parent = nullptr);
  ~RssPages() override;

  const QString &databasePath() const { return m_databasePath; }
  // The clock of the tabs opened from now on (the system's when null).
  void setClock(const Clock *clock) { m_clock = clock; }
  // The "Enter name" dialog of the tabs (see TRSSForm::setNameDialog).
  void setNameDialog(SelectNameHost *dialog);
  // The import the tabs hand their NZBs to.
  void setImportSink(const RssImportSink &sink);

  void LoadAndApplyRSSFeed();
  TRSSForm *FindRSSForm(qint64 feedId) const;
  void ReloadRSSForm();
  qint64 ActiveRSSFeedId() const;
  void ActivateRSSForm(qint64 feedId);
  void OpenRSSForm(qint64 feedId);
  void OpenRSSFormIfAbsent(qint64 feedId);
  void CloseRSSForm(qint64 feedId, bool save);
  void UpdateRSSPageVisibility();
  // Closes every tab, saving each (shut-down).
  void closeAll();

  const QList<TRSSForm *> &RSSForms() const { return m_forms; }

signals:
  void errorShown(const QString &text);

private:
  // Opens a feed's tab; empty, or why it could not be read.
  QString openOne(qint64 feedId, bool autoTimer);
  // where: the step, for the log only.
  void showError(const QString &where, const QStringList &reasons);
  bool isPlaceholder(int page) const;

  QString m_databasePath;
  const Clock *m_clock = nullptr;
  SelectNameHost *m_nameDialog = nullptr;
  RssImportSink m_importSink;
  QList<TRSSForm *> m_forms;
};
