/*
 * Exchanges status with other programs through a small XML file. build makes the text from the
 * current values, and write puts it in place; read looks for a connect value that differs from the
 * present state and turns it into a request. Since write replaces the whole file, a change made by
 * another program is lost unless read runs first.
 */
#include "shell/StatusFile.h"

#include "shell/StatusTexts.h"

#include <QDir>
#include <QFile>

#include <cstdio>

StatusFile::StatusFile(const QString &dataFolder) : m_path(QDir(dataFolder).filePath(FileName)) {}

QByteArray StatusFile::build(const TStatusFileValues &v, const QString &freeSpaceFormat) {
  // Megabytes become gigabytes here: 1536 is passed on as 1.5.
  const QString free = fillText(freeSpaceFormat, twoDecimals(double(v.FreeMegabytes) / 1024.0));
  const QString lines[] = {
      QStringLiteral("<?xml version = \"1.0\" encoding = \"utf-8\"?>"),
      QStringLiteral("<zendrik>"),
      QStringLiteral("  <title>zendrik status</title>"),
      QStringLiteral("  <description>Stats from zendrik</description>"),
      QStringLiteral("  <limit>") + v.Limit + QStringLiteral("</limit>"),
      QStringLiteral("  <CurrentSpeed>") + v.Speed + QStringLiteral("</CurrentSpeed>"),
      QStringLiteral("  <QueueSize>") + v.QueueSize + QStringLiteral("</QueueSize>"),
      QStringLiteral("  <ETA>") + v.Eta + QStringLiteral("</ETA>"),
      QStringLiteral("  <FreeSpace>") + free + QStringLiteral("</FreeSpace>"),
      v.Connected ? QStringLiteral("  <connect>true</connect>")
                  : QStringLiteral("  <connect>false</connect>"),
      QStringLiteral("</zendrik>"),
  };
  QByteArray out;
  for (const QString &line : lines) {
    out += line.toUtf8();
    out += "\r\n";
  }
  return out;
}

// Finds the first opening tag by plain text search, not by parsing XML. Without a closing tag the
// rest of the text is the value; without an opening tag it is empty, which read takes as no
// request.
QString StatusFile::connectValue(const QByteArray &text) {
  static const QByteArray open = "<connect>";
  static const QByteArray close = "</connect>";
  const qsizetype start = text.indexOf(open);
  if (start < 0) {
    return QString();
  }
  QByteArray rest = text.mid(start + open.size());
  const qsizetype end = rest.indexOf(close);
  if (end >= 0) {
    rest.truncate(end);
  }
  return QString::fromUtf8(rest);
}

StatusFile::Request StatusFile::read(bool connected) const {
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly)) {
    return Request::None;
  }
  const QByteArray text = file.read(64 * 1024); // the file is tiny; a huge one is not ours
  if (text.isEmpty()) {
    return Request::None;
  }
  const QString value = connectValue(text);
  // The comparison is exact, so blanks or capitals in the value make no request. A value that
  // equals the present state asks for nothing, so the program's own output does not trigger an
  // action while the state is unchanged.
  if (value == QLatin1String("true") && !connected) {
    return Request::Connect;
  }
  if (value == QLatin1String("false") && connected) {
    return Request::Disconnect;
  }
  return Request::None;
}

void StatusFile::write(const TStatusFileValues &values, const QString &freeSpaceFormat) const {
  // Rewritten every second for other programs: the rename keeps a reader
  // from seeing half a file, and no flush to the disk holds up the main
  // thread (the next second writes it anew anyway).
  const QString temp = m_path + QStringLiteral(".tmp");
  const QByteArray data = build(values, freeSpaceFormat);
  QFile file(temp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
    // On failure the previous status file stays in place.
    return;
  }
  // Closing hands the buffered bytes to the system; renaming before that could show readers an
  // incomplete file.
  file.close();
  // std::rename replaces an existing target, which QFile::rename refuses to do.
  std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData());
}

void StatusFile::remove() const {
  QFile::remove(m_path);
}
