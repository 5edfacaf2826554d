#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The version text the NZB files we write name in their comment line.
inline constexpr char NzbCreatorVersion[] = "0.39.23";

// One file entry of an NZB we write: a queued file or an XPAT result.
struct TNzbExportEntry {
  QString Poster;
  qint64 PostDateUnix = 0; // seconds since 1970 UTC
  QString Subject;         // without its part counter
  QString Group;
  QList<QByteArray> MessageIds; // one per part slot; empty slots are left out
  QList<qint64> PartSizes;      // parallel to MessageIds
};

// Writes the NZB 1.0 format: CR LF line ends, tab indentation, the attribute
// order poster, date, subject and one group line per file. The text is
// ISO-8859-1 as the header declares; characters beyond it are written as
// character references, so nothing is lost. Passwords are never written.
class NzbWriter {
public:
  static QByteArray write(const QList<TNzbExportEntry> &entries,
                          const QString &versionText = QString::fromLatin1(NzbCreatorVersion));

  // Writes to a temporary file beside path and renames it into place, so a
  // failure leaves any old file as it was.
  static bool writeFile(const QString &path, const QList<TNzbExportEntry> &entries,
                        QString *error = nullptr,
                        const QString &versionText = QString::fromLatin1(NzbCreatorVersion));

  // Removes an enclosing "<" and ">" (only both together); true when it did.
  static bool stripBrackets(QByteArray &messageId);
};
