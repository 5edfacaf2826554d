/*
 * Keeps the user's .nzb association by comparing and rewriting up to three files: a MIME package,
 * a desktop entry and mimeapps.list. UpdateNzbAssociation asks present() first, so files that
 * already match are not rewritten, and otherwise calls write() or remove(). Whether the installed
 * entry or an own one serves follows from the paused flag and m_installed, which is looked up
 * once, in the constructor. withDefault edits the list in memory only; present() and write() both
 * rely on its result, so the two must change together.
 */
#include "shell/NzbAssociation.h"

#include "shell/ProgramIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString MimeType = QStringLiteral("application/x-nzb");
const QString DefaultsSection = QStringLiteral("[Default Applications]");

// An empty variable counts as unset. The fallback is appended to the home directory as it is, so
// it must begin with a slash.
QString home(const char *variable, const QString &fallback) {
  const QString value = qEnvironmentVariable(variable);
  return !value.isEmpty() ? value : QDir::homePath() + fallback;
}

// A missing file reads as empty bytes, which withDefault takes as a list without lines.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QSaveFile replaces the target only in commit(), so a failed write leaves the old file as it was.
// A folder that could not be made shows up as a failed open. error must not be null.
bool writeAll(const QString &path, const QByteArray &bytes, QString *error) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}

QByteArray mimePackage() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"application/x-nzb\">\n"
         "    <comment>Zendrik NZB file</comment>\n"
         "    <glob pattern=\"*.nzb\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// An Exec argument in double quotes: the desktop entry's quoting ('"', '`',
// '$' and '\' escaped), then its string escaping ('\' doubled, line breaks
// and tabs as "\n", "\r", "\t", so the value stays on its line), and '%'
// doubled so it is no field code.
QString quotedExecArgument(const QString &text) {
  QString quoted;
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
  }
  // The backslash has to be doubled before the line breaks and tabs are replaced, or the
  // backslashes those add would be doubled too. With the loop's escaping, '$' ends as two
  // backslashes and '$', and a single backslash ends as four.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  quoted.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  quoted.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// mimeapps.list's lines with ours as the default for .nzb files (set), or
// with all of ours taken out of that default (not set), another program's
// default kept; every other line kept.
QByteArray withDefault(const QByteArray &list, const QStringList &ours, bool set) {
  QStringList lines = QString::fromUtf8(list).split(QLatin1Char('\n'));
  // A final line break leaves an empty last element, as does an empty list. It is dropped here
  // because the return adds the line break again.
  if (!lines.isEmpty() && lines.last().isEmpty()) {
    lines.removeLast();
  }
  const QString key = MimeType + QLatin1Char('=');
  qsizetype section = -1;
  bool inSection = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inSection = line == DefaultsSection;
      // Later sections of the same name are searched too, but the first one is where the new line
      // goes.
      if (inSection && section < 0) {
        section = i;
      }
    } else if (inSection && line.startsWith(key)) {
      if (set) {
        // Stepping back makes up for the removed line, so the one that moves into its place is not
        // skipped. Removed lines lie below the section header, so the index in section stays
        // right.
        lines.removeAt(i--);
        continue;
      }
      QStringList names = line.mid(key.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
      const qsizetype before = names.size();
      for (const QString &name : ours) {
        names.removeAll(name);
      }
      // The line is left untouched, not rebuilt, so that remove() can tell from equal bytes that
      // there is nothing to write.
      if (names.size() == before) {
        continue; // another program's
      }
      if (names.isEmpty()) {
        lines.removeAt(i--);
      } else {
        // For example, "other.desktop;zendrik-nzb.desktop" after the key becomes "other.desktop;".
        lines[i] = key + names.join(QLatin1Char(';')) + QLatin1Char(';');
      }
    }
  }
  if (set) {
    if (section < 0) {
      lines << DefaultsSection;
      section = lines.size() - 1;
    }
    // Only the first name is used here, so ours must not be empty when setting. The line goes
    // directly below the header, where a second run would put it again; present() needs this to
    // recognise a finished list.
    lines.insert(section + 1, key + ours.first());
  }
  return lines.isEmpty() ? QByteArray()
                         : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

NzbAssociation::NzbAssociation(QString programPath, QString dataHome, QString configHome)
    : m_program(std::move(programPath)),
      m_dataHome(dataHome.isEmpty() ? home("XDG_DATA_HOME", QStringLiteral("/.local/share"))
                                    : std::move(dataHome)),
      m_configHome(configHome.isEmpty() ? home("XDG_CONFIG_HOME", QStringLiteral("/.config"))
                                        : std::move(configHome)),
      m_installed(installedEntry(m_program)) {}

// Both lookups must end at the same file. Canonical paths resolve links and "..", and are empty
// for a file that does not exist, so an entry of the same id that belongs to another copy of the
// program gives an empty result.
QString NzbAssociation::installedEntry(const QString &programPath) {
  const QString name = DesktopId + QStringLiteral(".desktop");
  const QString beside = QFileInfo(QFileInfo(programPath).absolutePath() +
                                   QStringLiteral("/../share/applications/") + name)
                             .canonicalFilePath();
  const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name);
  return !beside.isEmpty() && QFileInfo(found).canonicalFilePath() == beside ? beside : QString();
}

QString NzbAssociation::defaultEntry(bool paused) const {
  return m_installed.isEmpty() || paused ? DesktopFileName : QFileInfo(m_installed).fileName();
}

QString NzbAssociation::mimePackageFile() const {
  return m_dataHome + QStringLiteral("/mime/packages/zendrik-nzb.xml");
}

QString NzbAssociation::desktopFile() const {
  return m_dataHome + QStringLiteral("/applications/") + DesktopFileName;
}

QString NzbAssociation::mimeAppsFile() const {
  return m_configHome + QStringLiteral("/mimeapps.list");
}

QString NzbAssociation::desktopEntry(bool paused) const {
  // Both values go into one arg() call, which does not scan inserted text again, so a "%2" within
  // the program's path is not taken for the second place marker.
  return QStringLiteral("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Zendrik\n"
                        "Comment=Zendrik NZB file\n"
                        "Exec=%1 %2\n"
                        "MimeType=application/x-nzb;\n"
                        "NoDisplay=true\n"
                        "Terminal=false\n")
      .arg(quotedExecArgument(m_program), paused ? QStringLiteral("/p:%f") : QStringLiteral("%f"));
}

bool NzbAssociation::present(bool paused) const {
  const QByteArray list = readAll(mimeAppsFile());
  // Setting the default on a list that already has it changes nothing, so any difference means
  // write() has work to do.
  if (withDefault(list, {defaultEntry(paused)}, true) != list) {
    return false;
  }
  if (ownFiles(paused)) {
    return readAll(mimePackageFile()) == mimePackage() &&
           readAll(desktopFile()) == desktopEntry(paused).toUtf8();
  }
  return !QFileInfo::exists(mimePackageFile()) && !QFileInfo::exists(desktopFile());
}

bool NzbAssociation::write(bool paused, QString *error) const {
  if (!ownFiles(paused)) {
    // The installed entry and MIME package serve: ours would only shadow them.
    return removeFiles(error) &&
           writeAll(mimeAppsFile(),
                    withDefault(readAll(mimeAppsFile()), {defaultEntry(paused)}, true), error);
  }
  // The default comes last: if one of the files before it fails, mimeapps.list is not yet pointed
  // at the own entry. Files written before a failure stay.
  if (!writeAll(mimePackageFile(), mimePackage(), error) ||
      !writeAll(desktopFile(), desktopEntry(paused).toUtf8(), error) ||
      !writeAll(mimeAppsFile(), withDefault(readAll(mimeAppsFile()), {DesktopFileName}, true),
                error)) {
    return false;
  }
  // Nothing here needs the refreshed cache, so the start does not wait for it.
  const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  // Without the tool the association still counts as written.
  if (!update.isEmpty()) {
    QProcess::startDetached(update, {m_dataHome + QStringLiteral("/mime")});
  }
  return true;
}

bool NzbAssociation::removeFiles(QString *error) const {
  // A file that is already gone counts as removed; the first one that cannot be removed ends the
  // loop.
  for (const QString &path : {mimePackageFile(), desktopFile()}) {
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
      *error = path + QStringLiteral(": cannot be removed");
      return false;
    }
  }
  return true;
}

bool NzbAssociation::remove(QString *error) const {
  if (!removeFiles(error)) {
    return false;
  }
  // Both names are taken out, because the default may have been written under either value of
  // paused.
  QStringList ours{DesktopFileName};
  if (!m_installed.isEmpty()) {
    ours << QFileInfo(m_installed).fileName();
  }
  const QByteArray list = readAll(mimeAppsFile());
  const QByteArray without = withDefault(list, ours, false);
  // An unchanged list is not written, so no mimeapps.list is created where there was none.
  return without == list || writeAll(mimeAppsFile(), without, error);
}

bool UpdateNzbAssociation(const NzbAssociation &association, bool wanted, bool paused,
                          QString *error) {
  if (wanted) {
    return association.present(paused) || association.write(paused, error);
  }
  return association.remove(error);
}
