#pragma once

#include <QString>
#include <QStringList>

// The collection's command run after its post-processing: a program and its
// parameters, with "$d" (download folder), "$u" (extraction folder) and
// "$col" (collection name) put into the parameters. The parameters are split
// into separate arguments first (blanks separate, double quotes group), and
// the substitutions happen inside each argument, so a folder or a name from
// outside stays one argument and never reaches a shell.
struct UserCommand {
  QString program;
  QStringList arguments;

  // Splits the trimmed command: a program in double quotes runs to the
  // closing quote (an unclosed quote takes the rest as the program),
  // otherwise to the first blank.
  static UserCommand parse(const QString &command);
  // Splits a parameter text into arguments.
  static QStringList splitArguments(const QString &parameters);
  // The command with the substitutions made (folders lose a trailing "/").
  static UserCommand substituted(const QString &command, const QString &downloadFolder,
                                 const QString &collectionName, const QString &extractFolder);
};

// Starts the command detached (its outcome is not waited for). False when it
// is empty or could not be started.
bool RunUserProgram(const QString &Command, const QString &DownloadFolder,
                    const QString &CollectionName, const QString &ExtractFolder);
