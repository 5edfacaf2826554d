/*
 * Parses the string-list form of a job into a TCurrentFile, and builds that list for a dropped
 * file. Both sides depend on the field order of TPar2JobField: the parser indexes by it, the
 * builder lists its strings in it.
 */
#include "postprocess/TPar2Job.h"

#include "foundation/SharedState.h"
#include "postprocess/Par2Names.h"

TCurrentFile ParsePar2Job(const QStringList &Job) {
  TCurrentFile c;
  // Checked before any indexing; a list of another length yields the default record with an empty
  // FilePath.
  if (Job.size() != Par2JobSize) {
    return c;
  }
  c.FilePath = Job[JobFilePath];
  c.DigestText = Job[JobFileMD5];
  if (c.DigestText.size() == 16 && c.DigestText != NoDigestText) {
    // The text holds one digest byte per character, and toLatin1 can't represent characters above
    // 255, so such a text gives no digest.
    bool bytes = true;
    for (const QChar ch : c.DigestText) {
      bytes = bytes && ch.unicode() < 256;
    }
    if (bytes) {
      c.Digest = Par2DigestFrom(c.DigestText.toLatin1());
    }
  }
  c.CollectionId = Job[JobCollectionId];
  c.LastOfCollection = Job[JobLastOfCollection] == QLatin1String("1");
  c.Kind = quint8(Job[JobKind].toUInt());
  const QString unpack = Job[JobUnpack];
  c.Unpack = unpack == QLatin1String("1") ? 1 : unpack == QLatin1String("0") ? 0 : 255;
  c.CollectionName = Job[JobCollectionName];
  c.Password = Job[JobPassword];
  c.UnrarDir = Job[JobUnrarDir];
  // Text that is no number parses as 0, and values above 2 also fall back to 0.
  const uint del = Job[JobDeleteArchives].toUInt();
  c.DeleteArchives = quint8(del <= 2 ? del : 0);
  c.ExecuteCommand = Job[JobExecuteCommand];
  c.SfvAllowed = Job[JobNoPar2Index] == QLatin1String("1");
  // The form is crc[|refund[|bytes]]: "AB|1|500" gives CrcText "AB", RefundEligible true and
  // CollectionBytes 500, while "AB" alone leaves the other two at their defaults.
  const QString extra = Job[JobExtra];
  const qsizetype bar = extra.indexOf(QLatin1Char('|'));
  if (bar < 0) {
    c.CrcText = extra;
  } else {
    c.CrcText = extra.left(bar);
    const QString rest = extra.mid(bar + 1);
    const qsizetype bar2 = rest.indexOf(QLatin1Char('|'));
    if (bar2 < 0) {
      c.RefundEligible = rest == QLatin1String("1");
    } else {
      c.RefundEligible = rest.left(bar2) == QLatin1String("1");
      bool ok = false;
      const qint64 bytes = rest.mid(bar2 + 1).toLongLong(&ok);
      c.CollectionBytes = ok ? bytes : 0;
    }
  }
  return c;
}

QStringList DroppedPar2Job(const QString &FilePath) {
  const bool sfv = FilePath.endsWith(QLatin1String(".sfv"), Qt::CaseInsensitive);
  return {FilePath,
          NoDigestText,
          QString(),
          QStringLiteral("0"),
          QStringLiteral("0"),
          QStringLiteral("0"),
          QStringLiteral("temp"),
          QString(),
          Par2FolderOf(FilePath),
          QStringLiteral("0"),
          QString(),
          sfv ? QStringLiteral("1") : QStringLiteral("0"),
          QString()};
}
