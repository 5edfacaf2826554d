#pragma once

#include <QString>

// One log entry on its way from any thread to the main thread's log view and
// the daily log file. Level: 0 normal, 1 information, 2 error.
class TLognode {
public:
  TLognode(bool detail, const QString &text, quint8 level)
      : Detail(detail), Level(level), Text(text) {}

  bool Detail;
  quint8 Level;
  QString Text;
};

// The main window's log operation (tag " [Main] "); any thread may call it.
// An empty text gives an empty line.
void transmitmsg(bool Detail, const QString &Text, quint8 Level);

// The log operation of a worker thread: tag is the producer's tag without
// brackets ("T3", "Dec", "NZB", "PAR2&Unrar", "NZBPlayer"). The line is always
// built, so an empty text gives the date and the tag alone.
void logWithTag(const QString &tag, bool Detail, const QString &Text, quint8 Level);
