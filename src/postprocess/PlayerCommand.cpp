/*
 * Turns the user's player setting and a media path into a program with arguments, then starts it
 * detached. forMedia only parses and touches no process; StartPlayer checks the content type and
 * the program before the start, so that a failure can be reported with its reason.
 */
#include "postprocess/PlayerCommand.h"

#include "foundation/FileNames.h"
#include "postprocess/UserCommand.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString unquoted(const QString &text) {
  QString t = text.trimmed();
  if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"')) {
    return t.mid(1, t.size() - 2);
  }
  // An opening quote with no closing one is dropped and the rest is kept.
  if (t.startsWith('"')) {
    return t.mid(1);
  }
  return t;
}

} // namespace

PlayerCommand PlayerCommand::forMedia(const QString &command, const QString &mediaPath) {
  PlayerCommand out;
  const QString path = NormalizePath(mediaPath);
  const QString c = command.trimmed();
  if (c.isEmpty()) {
    out.program = QStringLiteral("xdg-open");
    out.arguments = {path};
    return out;
  }
  // Without a placeholder the whole text is the program, blanks included, so a path such as
  // /opt/my player works unquoted.
  if (!c.contains(QLatin1String("%n")) && !c.contains(QLatin1String("%N"))) {
    out.program = unquoted(c);
    out.arguments = {path};
    return out;
  }
  QString parameters;
  if (c.startsWith('"') && c.indexOf('"', 1) > 0) {
    const qsizetype close = c.indexOf('"', 1);
    out.program = c.mid(1, close - 1);
    parameters = c.mid(close + 1);
  } else {
    // An unclosed quote is skipped, and the program then ends at the first blank like an unquoted
    // one.
    const qsizetype from = c.startsWith('"') ? 1 : 0;
    const qsizetype blank = c.indexOf(' ', from);
    out.program = blank < 0 ? c.mid(from) : c.mid(from, blank - from);
    parameters = blank < 0 ? QString() : c.mid(blank);
  }
  const QString name = QFileInfo(path).fileName();
  // The parameters are split before the placeholders are filled in, so a media name with blanks or
  // quotes stays within one argument.
  for (QString arg : UserCommand::splitArguments(parameters.trimmed())) {
    QString result;
    // Inserted text is not scanned again: a file whose own name contains "%N" keeps it as it is.
    for (qsizetype i = 0; i < arg.size();) {
      if (arg.mid(i, 2) == QLatin1String("%n")) {
        result += name;
        i += 2;
      } else if (arg.mid(i, 2) == QLatin1String("%N")) {
        result += path;
        i += 2;
      } else {
        result += arg[i++];
      }
    }
    out.arguments << result;
  }
  // Reached when the placeholder stood in the program part, or no parameter was left; the player
  // still gets the file.
  if (out.arguments.isEmpty()) {
    out.arguments = {path};
  }
  return out;
}

bool StartPlayer(const QString &command, const QString &mediaPath, QString *error) {
  auto fail = [error](const QString &why) {
    if (error) {
      *error = why;
    }
    return false;
  };
  const PlayerCommand player = PlayerCommand::forMedia(command, mediaPath);
  if (command.trimmed().isEmpty()) {
    // The desktop picks a handler by content: open only what is a video.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(mediaPath, QMimeDatabase::MatchContent);
    if (!type.name().startsWith(QLatin1String("video/"))) {
      return fail(QStringLiteral("its content is no video (%1)").arg(type.name()));
    }
  }
  // A setting of just two quotes ends here, since it is not blank but names nothing.
  if (player.program.isEmpty()) {
    return fail(QStringLiteral("no program is named"));
  }
  // Said before the start is tried: a detached start gives no reason.
  const QString found = player.program.contains(QLatin1Char('/'))
                            ? QFileInfo(player.program).absoluteFilePath()
                            : QStandardPaths::findExecutable(player.program);
  // A program with a slash is taken as a path, relative ones from the current directory; a bare
  // name is looked up in the search path and comes back empty when absent.
  if (found.isEmpty() || !QFileInfo::exists(found)) {
    return fail(QStringLiteral("the program %1 was not found").arg(player.program));
  }
  // Directories are refused separately, because they usually carry the execute permission too.
  if (!QFileInfo(found).isExecutable() || QFileInfo(found).isDir()) {
    return fail(QStringLiteral("the program %1 is not executable").arg(found));
  }
  if (!QProcess::startDetached(found, player.arguments)) {
    return fail(QStringLiteral("the program %1 did not start").arg(found));
  }
  return true;
}
