#pragma once

#include "foundation/SharedList.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>

// One log entry on its way from any thread to the main thread's log view and
// the daily log file. Level: 0 normal, 1 information, 2 error. Text is the
// finished line, or empty (an empty line of the main window).
class TLognode {
public:
  TLognode(bool detail, const QString &text, quint8 level)
      : Detail(detail), Level(level), Text(text) {}

  bool Detail;
  quint8 Level;
  QString Text;
};

// Entries of every thread, oldest first, waiting for Updatelog on the main
// thread. A producer holds LogLock only to append one entry.
extern std::mutex LogLock;
extern TSharedList<std::unique_ptr<TLognode>> LogQueue;

// Producer tags, without the brackets and blanks around them.
inline const QString LogTagMain = QStringLiteral("Main");
inline const QString LogTagDecoder = QStringLiteral("Dec");
inline const QString LogTagImport = QStringLiteral("NZB");
inline const QString LogTagPar2 = QStringLiteral("PAR2&Unrar");
inline const QString LogTagPlayer = QStringLiteral("NZBPlayer");
QString workerLogTag(int slot); // "T" + slot number (1 to 200)

// "[" + date and time + "] [" + tag + "] " + text. The date and time use the
// user's short date format, a blank and the long time format (without a time
// zone); the time is left out when it is exactly midnight.
QString formatLogLine(const QDateTime &when, const QString &tag, const QString &text);
QString formatLogTimestamp(const QDateTime &when);

// Entry texts are cut to this many characters (a note says how many more).
inline constexpr qsizetype MaxLogTextChars = 16 * 1024;

// An entry's text as it may stand in the log: control characters (C0, DEL,
// C1) and the Unicode line and paragraph separators are written as escapes
// ("\r", "\n", "\t", "\x1B", "\u2028"), so text from outside (paths,
// subjects, server replies) can neither forge a line nor reach a terminal
// raw; an overlong text is cut. Every entry passes through it when it is
// queued.
QString logSafeText(const QString &text);

// The main window's log operation (tag " [Main] "), used by every window; any
// thread may call it. An empty text gives an empty line.
void transmitmsg(bool Detail, const QString &Text, quint8 Level);

// The log operation of a worker thread: tag is the producer's tag without
// brackets ("T3", "Dec", "NZB", "PAR2&Unrar", "NZBPlayer"). The line is always
// built, so an empty text gives the date and the tag alone.
void logWithTag(const QString &tag, bool Detail, const QString &Text, quint8 Level);
