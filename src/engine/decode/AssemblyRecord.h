#pragma once

#include <QString>

#include <optional>

// The record of a file assembled while it downloads: its work file in the
// destination folder and how far the parts written into it reach, kept in
// the file's part folder ("part.assembled", so every clean-up of a part
// folder removes it with the part files). A follow that is paused, stopped
// or cut by a kill keeps its work file and this record, and the next job of
// the file goes on after the parts recorded, so that no part already in the
// work file is fetched again; the queue counts those parts as stored.
//
// A part is recorded only once its bytes are in the work file, one line
// appended per part; a line cut by a kill is not read, so the record never
// names a part that is not in the file.
//
//   TAssemblyRecorder recorder;
//   recorder.begin(job.PartFolder, header);  // a new work file
//   recorder.add(progress);                  // after each part written
//   ...
//   if (auto record = ReadAssemblyRecord(job.PartFolder)) ... // next job, next start

// What the parts written so far left behind, for the parts after them.
struct TAssemblyProgress {
  int Parts = 0; // parts 1 .. Parts are settled (written, or missing)
  qint64 Written = 0;
  qint64 HighestEnd = 0;
  qint64 StateHeaderSize = 0;
  qint64 StateLargestPart = 0;
  int MissingParts = 0;
  bool Broken = false;
  quint32 FileCRC = 0;
  QString StateFileName;
  qint64 SinkEnd = 0; // the end of the bytes written in order
  bool InOrder = true;
  qint64 LargestPart = 0; // the size bound's measure
};

// The file as its first part gave it, and the work file it goes into.
struct TAssemblyHeader {
  QString WorkFile; // its path
  int Encoding = 0; // TArticleEncoding
  QString HeaderName;
  QString FileName;
  qint64 HeaderSize = 0;
};

struct TAssemblyRecord {
  TAssemblyHeader Header;
  TAssemblyProgress Progress;
};

QString AssemblyRecordPath(const QString &PartFolder);
// The record with its last whole line; nothing when there is none or it is
// unreadable.
std::optional<TAssemblyRecord> ReadAssemblyRecord(const QString &PartFolder);
// The parts of PartFolder's file that are in its work file, or in the file
// finished from it (the own-output record names it): 0 when none are.
int AssembledParts(const QString &PartFolder);
// The finished file of PartFolder's record (its work file renamed once
// complete, named by the own-output record); empty when there is none.
QString FinishedAssembly(const QString &PartFolder);
// Removes the record and the work file it names.
void DiscardAssembly(const QString &PartFolder);

// Writes one file's record.
class TAssemblyRecorder {
public:
  // Starts a record for a new work file; false when it cannot be written
  // (the assembly then goes on without one, as before).
  bool begin(const QString &PartFolder, const TAssemblyHeader &Header);
  // Goes on with an existing record.
  bool resume(const QString &PartFolder);
  bool isOpen() const { return !m_path.isEmpty(); }
  // Appends the state after the parts up to Progress.Parts.
  void add(const TAssemblyProgress &Progress);

private:
  bool append(const QByteArray &Line);
  QString m_path;
};
