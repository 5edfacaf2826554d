#pragma once

#include "support/GeneratedPosting.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// The demo's sample posting (no "sample" in its names: the queue pauses
// sample files and their PAR2 sets): a few generated files, which the news server
// serves without a spool, and their PAR2 set made by the system's par2 and
// posted as yEnc articles in a spool folder.
struct TSampleFile {
  QString name;
  quint32 crc32 = 0;
  qint64 size = 0;
  bool recoveryVolume = false; // a PAR2 volume: fetched only for a repair
};

class SamplePosting {
public:
  explicit SamplePosting(const QString &workFolder);

  // Writes the source files, makes the PAR2 set (when par2 is installed),
  // writes its articles into spoolFolder() and the NZB of everything.
  bool build(QString *error);

  QString spoolFolder() const { return m_work + QStringLiteral("/spool"); }
  QString nzbPath() const { return m_work + QStringLiteral("/zendrik-demo.nzb"); }
  const std::vector<testsupport::GeneratedPosting> &postings() const { return m_postings; }
  // Every file the download must produce, with its CRC-32.
  const QList<TSampleFile> &files() const { return m_files; }
  bool hasPar2() const { return m_hasPar2; }

  static inline const QString Group = QStringLiteral("alt.binaries.zendrik.test");

private:
  bool makePar2Set(QString *error);
  bool postSpoolFile(const QString &path, int fileNumber);
  bool writeNzb(QString *error);

  QString m_work;
  std::vector<testsupport::GeneratedPosting> m_postings;
  QList<TSampleFile> m_files;
  struct SpoolFile {
    QString name;
    QList<QPair<QString, qint64>> segments; // message id, bytes
  };
  QList<SpoolFile> m_spooled;
  bool m_hasPar2 = false;
};
