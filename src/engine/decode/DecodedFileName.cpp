/*
 * Works out the names a decoded file has on disk, from its temporary work file to its final name.
 * Work files carry a thread slot or a file id, and the matchers recognise either kind or the slot
 * kind alone. A final name can be cut to a path length and put through a case rule, and the rename
 * refuses to replace an existing file. A size and MD5 comparison tells whether a file already
 * holds given bytes.
 */
#include "engine/decode/DecodedFileName.h"

#include "engine/decode/Md5Context.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QString DecoderWorkFileNameFor(int Slot) {
  return Slot <= 0 ? DecoderWorkFileName : QStringLiteral("zendrik.%1.temp").arg(Slot);
}

QString FollowWorkFileName(const QString &FileId) {
  return QStringLiteral("zendrik.%1.temp").arg(FileId.toLower());
}

bool IsDecoderWorkFileName(const QString &Name) {
  static const QRegularExpression followed(QStringLiteral("^zendrik\\.[0-9a-f]{32}\\.temp$"),
                                           QRegularExpression::CaseInsensitiveOption);
  return IsSlotWorkFileName(Name) || followed.match(Name).hasMatch();
}

bool IsSlotWorkFileName(const QString &Name) {
  static const QRegularExpression work(QStringLiteral("^zendrik(\\.[0-9]+)?\\.temp$"),
                                       QRegularExpression::CaseInsensitiveOption);
  return work.match(Name).hasMatch();
}

QString FitNameToPath(const QString &DestDir, const QString &Name, int MaxPathChars) {
  // A dot in first place starts no extension: ".nfo" is all base and can be cut.
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  QString base = dot > 0 ? Name.left(dot) : Name;
  const QString ext = dot > 0 ? Name.mid(dot) : QString();
  // With DestDir "/data", a limit of 20 and "holiday-photos.rar", folder, slash and extension take
  // 10, so the base keeps 10: "holiday-ph.rar". The extension is never cut, even when no room is
  // left for the base.
  const qsizetype fixed = DestDir.size() + 1 + ext.size();
  if (fixed + base.size() > MaxPathChars)
    base.truncate(std::max<qsizetype>(0, MaxPathChars - fixed));
  // Never end on half a surrogate pair.
  if (!base.isEmpty() && base.back().isHighSurrogate())
    base.chop(1);
  return base + ext;
}

QString ApplyCaseRule(const QString &Name, bool Broken, bool LowercaseOK, bool UppercaseBroken) {
  if (Broken && UppercaseBroken)
    return Name.toUpper();
  if (!Broken && LowercaseOK)
    return Name.toLower();
  return Name;
}

QString RenameToUniqueName(const QString &From, const QString &DestDir, const QString &Name,
                           QString *Error) {
  // Another program may take the name between the look-up and the rename:
  // the rename then refuses and the next free name is tried.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const QString unique = GetUniqueFileName(DestDir + QLatin1Char('/') + Name);
    if (renameNoReplace(From, DestDir + QLatin1Char('/') + unique, Error))
      return unique;
    // If the name is still free, the rename failed for another reason and a new name would not
    // help.
    if (!QFileInfo::exists(DestDir + QLatin1Char('/') + unique))
      break;
  }
  return QString();
}

bool HoldsSameBytes(const QString &Path, qint64 Size, const QByteArray &Md5) {
  if (Md5.isEmpty() || QFileInfo(Path).size() != Size || !QFileInfo(Path).isFile())
    return false;
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  TMd5Context ctx;
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (qint64 n; (n = file.read(block.data(), block.size())) > 0;)
    ctx.update(block.constData(), size_t(n));
  // read() gives 0 at the end and -1 on an error, and both end the loop; error() tells a complete
  // read from a broken one.
  return file.error() == QFileDevice::NoError && ctx.finish() == Md5;
}
