/*
 * Drains the shared log queue on the main thread and spreads its entries over the view and the
 * daily file. Updatelog filters a batch by the settings and gives the file lines to the writer in
 * one call. Both Updatelog and Savelogbuffer get the path from currentLogFile, so a day change is
 * noticed on whichever comes first, and old files are deleted at that moment.
 */
#include "foundation/LogBook.h"

#include "foundation/Log.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFile>

LogBook::LogBook(LogModel *view, const QString &logFolder, SettingsSource settings,
                 const Clock &clock)
    : m_view(view), m_logFolder(logFolder), m_settings(std::move(settings)), m_clock(clock) {
  if (!m_settings) {
    m_settings = &LogBook::settingsFromOptions;
  }
}

void LogBook::Updatelog() {
  // The queue is taken whole under the lock and worked off outside it, so
  // producers never wait for the view.
  const std::deque<std::unique_ptr<TLognode>> entries = LogQueue.takeAll();
  if (entries.empty()) {
    return;
  }
  // Read once, so one batch is treated alike throughout.
  const LogSettings settings = m_settings();
  // The entries have already left the queue, so those collected while logging is off are dropped,
  // not kept for later.
  if (!settings.LogEnabled) {
    return;
  }
  QStringList fileLines;
  for (const std::unique_ptr<TLognode> &entry : entries) {
    // With no rows allowed, an entry reaches neither the view nor the file.
    if (settings.MaxLines <= 0) {
      continue;
    }
    if (m_view) {
      // Makes room before the append: with MaxLines 200 the view shrinks to 199 rows and the new
      // one makes 200.
      m_view->removeOldestAbove(settings.MaxLines - 1);
    }
    if (!entry->Detail || settings.DetailedLog) {
      // An empty line is left out of the view but still goes to the file.
      if (m_view && !entry->Text.isEmpty()) {
        m_view->appendRow(entry->Text, entry->Level);
      }
      if (settings.LogToFile) {
        fileLines.append(entry->Text);
      }
    }
  }
  if (!fileLines.isEmpty()) {
    m_writer.append(currentLogFile(), fileLines);
  }
}

QString LogBook::currentLogFile() {
  const QDate today = m_clock.now().date();
  // The first call finds no valid day and sets one. A clock set back to an earlier day keeps the
  // current file.
  if (!m_logDay.isValid() || today > m_logDay) {
    ChangeDayLogCleanup(m_settings().Keeplastdays, today);
  }
  return m_logFileName;
}

void LogBook::Savelogbuffer() {
  m_writer.writeNow(currentLogFile());
}

void LogBook::ChangeDayLogCleanup(int KeepDays, const QDate &Today) {
  const qint64 keepDays = qMax(KeepDays, 0);
  QDir folder(m_logFolder);
  if (folder.exists()) {
    const QStringList names =
        folder.entryList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
      const QString stem = name.left(name.size() - 4);
      if (stem.size() != 8) {
        continue;
      }
      bool digits = true;
      for (const QChar c : stem) {
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
      }
      if (!digits) {
        continue;
      }
      const QDate day(stem.left(4).toInt(), stem.mid(4, 2).toInt(), stem.mid(6, 2).toInt());
      // With 7 days kept and Today 10 May, the file of 2 May (8 days) goes and that of 3 May (7
      // days) stays. Files dated in the future give a negative count and stay.
      if (day.isValid() && day.daysTo(Today) > keepDays) {
        QFile::remove(folder.filePath(name));
      }
    }
  }
  // Set even when the folder does not exist yet; the writer creates it on its first append.
  m_logDay = Today;
  m_logFileName = m_logFolder + QLatin1Char('/') + dailyFileName(Today);
}

void LogBook::minuteTick() {
  const LogSettings settings = m_settings();
  if (settings.LogEnabled && settings.LogToFile) {
    Savelogbuffer();
  }
}

void LogBook::shutdown() {
  // Must come before the wait, so that the last entries are already with the writer.
  Updatelog();
  m_writer.waitUntilTried();
}

LogSettings LogBook::settingsFromOptions() {
  LogSettings settings;
  settings.LogEnabled = Options.LogEnabled;
  settings.LogToFile = Options.LogToFile;
  settings.Keeplastdays = Options.Keeplastdays;
  settings.MaxLines = Options.MaxLines;
  settings.DetailedLog = Options.DetailedLog;
  return settings;
}

QString LogBook::dailyFileName(const QDate &day) {
  return QString::asprintf("%.4d%.2d%.2d.log", day.year(), day.month(), day.day());
}
