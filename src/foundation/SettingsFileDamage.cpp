#include "foundation/SettingsFileDamage.h"

#include "foundation/AtomicFileWriter.h"
#include "foundation/SpoiledFile.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace {

// Far above any settings file; a larger one is not read at all.
constexpr qint64 MaxSettingsSize = qint64(16) << 20;

bool holdsControlCharacter(const QByteArray &line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
  });
}

// Empty when the line is one the settings file can hold; else what it is.
QString lineDamage(const QByteArray &line) {
  if (holdsControlCharacter(line)) {
    return QStringLiteral("binary data");
  }
  const QByteArray trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#') ||
      (trimmed.size() >= 2 && trimmed.startsWith('[') && trimmed.endsWith(']')) ||
      trimmed.indexOf('=') > 0) {
    return {};
  }
  return QStringLiteral("not a setting");
}

} // namespace

TSettingsDamage KeepDamagedSettingsFile(const QString &path) {
  TSettingsDamage result;
  QFile file(path);
  if (!file.exists() || file.size() > MaxSettingsSize || !file.open(QIODevice::ReadOnly)) {
    return result; // the reading says what is wrong with it
  }
  const QByteArray data = file.readAll();
  file.close();
  QList<QByteArray> lines = data.split('\n');
  // The program ends every line it writes with its line end: text after
  // the last one is a line cut short, whose value may be cut too (a shorter
  // number, a folder's parent), and whatever followed it is gone. It is not
  // read; the whole file is kept aside, so nothing of a file written by hand
  // without a last line end is lost either. A line whose CR came is whole.
  const QByteArray tail = lines.takeLast();
  QString cut;
  if (data.isEmpty()) {
    cut = QStringLiteral("it is empty");
  } else if (!tail.isEmpty() && !tail.endsWith('\r')) {
    const QByteArray key = tail.left(std::max<qsizetype>(tail.indexOf('='), 0)).trimmed();
    cut = QStringLiteral("it ends inside line %1, which was not read").arg(lines.size() + 1);
    if (!key.isEmpty() && !holdsControlCharacter(key)) {
      cut += QStringLiteral(" (its setting %1)").arg(QString::fromUtf8(key));
    }
  } else if (!tail.isEmpty()) {
    lines.append(tail);
  }
  const QByteArray eol =
      data.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
  QByteArray readable;
  int damagedLines = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    while (line.endsWith('\r')) {
      line.chop(1);
    }
    const QString damage = lineDamage(line);
    if (!damage.isEmpty()) {
      if (result.Damage.isEmpty()) {
        result.Damage = QStringLiteral("line %1: %2").arg(i + 1).arg(damage);
      }
      ++damagedLines;
      continue;
    }
    if (line.trimmed().indexOf('=') > 0 && !line.trimmed().startsWith(';') &&
        !line.trimmed().startsWith('#')) {
      ++result.SettingsRead;
    }
    readable += line + eol;
  }
  if (damagedLines > 1) {
    result.Damage += QStringLiteral(", %1 lines in all").arg(damagedLines);
  }
  if (!cut.isEmpty()) {
    result.Damage = result.Damage.isEmpty() ? cut : result.Damage + QStringLiteral("; ") + cut;
  }
  if (!result.damaged()) {
    return result;
  }
  result.KeptAs = KeepSpoiledFile(path, SpoiledKeep::Copy, &result.NotKept);
  // Without a copy the damaged file stays as it is: nothing of it is lost.
  if (!result.KeptAs.isEmpty() && !SaveFile(path, readable, &result.NotKept)) {
    result.NotKept.prepend(QStringLiteral("its readable lines could not be written back: "));
  }
  return result;
}
