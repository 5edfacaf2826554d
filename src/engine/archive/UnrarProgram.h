#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// RARLAB's `unrar` program, run as an external program with an argument
// list (nothing of it is linked). It reads every RAR format and method
// (RAR 1.5 to 5.0, solid, volumes, encryption, self-extracting archives).
//
// A password never goes on the command line, where other users could read
// it (/proc/PID/cmdline): it is given with `-p` without a value, which makes
// unrar read it from its standard input. The program runs in a session of
// its own, without a controlling terminal, so it cannot ask on the user's
// terminal instead; its standard input is closed after the password, so any
// other question it might ask is answered at once with nothing.
class UnrarProgram {
public:
  // One entry of a listing; an entry split over volumes appears once.
  struct Entry {
    enum Kind { File, Directory, SymbolicLink, HardLink };
    QString name; // "/" separated, as unrar names it on this system
    Kind kind = File;
    QString target; // of a link, as stored
    qint64 size = 0;
    quint32 crc32 = 0;
    bool hasCrc = false; // a plain CRC-32 of the whole file (not a keyed one)
    bool encrypted = false;
    bool splitBefore = false;
    bool splitAfter = false; // its data goes on in a volume not listed
    int firstVolume = 0;
    int lastVolume = 0;
  };

  struct Listing {
    bool started = false;
    int exitCode = -1;
    QStringList volumes; // in order, as unrar opened them
    QList<Entry> entries;
    bool headersEncrypted = false;
    QString errorText; // what unrar said on its error output
  };

  struct Run {
    bool started = false;
    bool stopped = false; // ended by the caller or because it fell silent
    int exitCode = -1;
    QString errorText;
  };

  // unrar's exit codes.
  enum ExitCode {
    Success = 0,
    Warning = 1,
    Fatal = 2,
    CrcError = 3,
    WriteError = 5,
    OpenError = 6,
    UserError = 7,
    CreateError = 9,
    NoFiles = 10,
    BadPassword = 11,
  };

  // The path of RARLAB's unrar when it is installed (found on PATH and
  // answering as RARLAB's program, not another one of that name), empty
  // otherwise. Looked up once.
  static QString installed();
  // Whether `program` is RARLAB's unrar.
  static bool isRarlabUnrar(const QString &program);

  explicit UnrarProgram(QString program) : m_program(std::move(program)) {}

  // Lists the archive whose first volume is `archive`, with every volume
  // that follows it on the disk. An empty password lists without one.
  Listing list(const QString &archive, const QString &password) const;

  // Extracts the archive into destDir (with the archive's folders, every
  // version of a file, never replacing a file). `listFile` (may be empty)
  // names the entries to extract, one a line. `keepGoing` is asked often
  // with the percentage unrar last showed; false ends the program.
  Run extract(const QString &archive, const QString &password, const QString &destDir,
              const QString &listFile, const std::function<bool(int percent)> &keepGoing) const;

  // Extracts while the volumes still arrive, straight into destDir (files
  // grow under their final names, so a player can read them meanwhile):
  // before each next volume `nextVolume` is asked with its path and answers
  // true once it is there (it may wait), false to end. `keepGoing` is asked
  // often; false ends the program. The password goes first on the input,
  // which stays open for the answers.
  Run extractArriving(const QString &archive, const QString &password, const QString &destDir,
                      const std::function<bool(const QString &volume)> &nextVolume,
                      const std::function<bool()> &keepGoing) const;

private:
  QString m_program;
};
