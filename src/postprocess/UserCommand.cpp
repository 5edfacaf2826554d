/*
 * Turns a command line into a program and a list of arguments and starts it detached. The program
 * is cut off first, the rest is split into arguments, and the placeholders are filled in last.
 * This order matters: a collection named "a b" filled in before the split would become two
 * arguments. The program part gets no substitutions.
 */
#include "postprocess/UserCommand.h"

#include "foundation/FileNames.h"

#include <QProcess>

namespace {

QString tidyFolder(const QString &folder) {
  QString out = NormalizePath(folder);
  // A lone "/" stays, as the root would otherwise become an empty path; "/data/" becomes "/data".
  while (out.size() > 1 && out.endsWith('/')) {
    out.chop(1);
  }
  return out;
}

} // namespace

QStringList UserCommand::splitArguments(const QString &parameters) {
  QStringList out;
  QString current;
  bool inQuotes = false;
  // Set by a quote as well as by a character, so "" gives an empty argument while a run of blanks
  // gives none. The text a"b c"d gives the one argument ab cd.
  bool any = false;
  for (const QChar c : parameters) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if (c.isSpace() && !inQuotes) {
      if (any) {
        out << current;
      }
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) {
    out << current;
  }
  return out;
}

UserCommand UserCommand::parse(const QString &command) {
  UserCommand out;
  const QString c = command.trimmed();
  QString parameters;
  if (c.startsWith('"')) {
    const qsizetype close = c.indexOf('"', 1);
    if (close < 0) {
      out.program = c.mid(1);
    } else {
      // In "a b" -x the closing quote is at index 4, so the program is the 3 characters from index
      // 1.
      out.program = c.mid(1, close - 1);
      parameters = c.mid(close + 1).trimmed();
    }
  } else {
    const qsizetype blank = c.indexOf(' ');
    if (blank < 0) {
      out.program = c;
    } else {
      out.program = c.left(blank);
      parameters = c.mid(blank).trimmed();
    }
  }
  out.arguments = splitArguments(parameters);
  return out;
}

UserCommand UserCommand::substituted(const QString &command, const QString &downloadFolder,
                                     const QString &collectionName, const QString &extractFolder) {
  UserCommand out = parse(command);
  const QString d = tidyFolder(downloadFolder);
  const QString u = tidyFolder(extractFolder);
  for (QString &arg : out.arguments) {
    // One pass, so a value that itself holds "$u" or "$col" is taken as it is.
    QString result;
    for (qsizetype i = 0; i < arg.size();) {
      if (arg.mid(i, 4) == QLatin1String("$col")) {
        result += collectionName;
        i += 4;
      } else if (arg.mid(i, 2) == QLatin1String("$d")) {
        result += d;
        i += 2;
      } else if (arg.mid(i, 2) == QLatin1String("$u")) {
        result += u;
        i += 2;
      } else {
        result += arg[i++];
      }
    }
    arg = result;
  }
  return out;
}

bool RunUserProgram(const QString &Command, const QString &DownloadFolder,
                    const QString &CollectionName, const QString &ExtractFolder) {
  const UserCommand cmd =
      UserCommand::substituted(Command, DownloadFolder, CollectionName, ExtractFolder);
  if (cmd.program.isEmpty()) {
    return false;
  }
  return QProcess::startDetached(cmd.program, cmd.arguments);
}
