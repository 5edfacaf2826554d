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

// The files of a sample posting; the default is the demo's.
struct TSampleLayout {
  QList<quint64> Sizes = {1'300'000, 900'000, 1'750'000, 420'000};
  quint32 PartSize = 250'000;
  quint64 FirstSeed = 20261215;
  // Files "<BaseName>.part<N>.bin", PAR2 set "<BaseName>.par2", NZB "<BaseName>.nzb".
  QString BaseName = QStringLiteral("zendrik-demo");
  // Ready files (RAR volumes, ...) posted as they stand, after the
  // generated ones and covered by the PAR2 set with them.
  QStringList ReadyFiles;
  // Few large blocks: par2 makes them in a second even on a busy machine.
  QStringList Par2Options = {QStringLiteral("-r10"), QStringLiteral("-n2"),
                             QStringLiteral("-s65536")};
  int Par2TimeoutMs = 60000;
  // Keep the source files and the PAR2 set of an earlier build of the same
  // layout in the work folder (large postings made once for many runs).
  bool ReuseSource = false;
  // Put before the message ids of the spooled articles, so that postings
  // served side by side by one server keep their ids apart.
  QString MessageIdPrefix;
  // Entries only in the NZB, never made or served (for a queue that is not
  // fetched): a PAR2 index "<BaseName>.par2" and this many volumes; -1: none.
  int ListedPar2Volumes = -1;
};

// A layout of ready files alone (RAR volumes and the like, posted as they
// stand) under one PAR2 set of blocks small enough for their small size.
inline TSampleLayout ReadyFilesLayout(const QString &baseName, const QStringList &files,
                                      const QStringList &par2Options = {QStringLiteral("-r10"),
                                                                        QStringLiteral("-n1"),
                                                                        QStringLiteral("-s4096")}) {
  TSampleLayout layout;
  layout.Sizes = {};
  layout.BaseName = baseName;
  layout.ReadyFiles = files;
  layout.Par2Options = par2Options;
  return layout;
}

class SamplePosting {
public:
  explicit SamplePosting(const QString &workFolder, const TSampleLayout &layout = {});

  // Writes the source files, makes the PAR2 set (when par2 is installed),
  // writes its articles into spoolFolder() and the NZB of everything.
  bool build(QString *error);
  // Writes the NZB alone: of the generated files only, unless build() ran
  // (then with the spooled ones). Nothing needs to be written for it.
  bool writeNzb(QString *error);

  QString spoolFolder() const { return m_work + QStringLiteral("/spool"); }
  QString sourceFolder() const { return m_work + QStringLiteral("/source"); }
  QString nzbPath() const { return m_work + QLatin1Char('/') + m_layout.BaseName + ".nzb"; }
  const std::vector<testsupport::GeneratedPosting> &postings() const { return m_postings; }
  // Every file the download must produce, with its CRC-32.
  const QList<TSampleFile> &files() const { return m_files; }
  bool hasPar2() const { return m_hasPar2; }

  static inline const QString Group = QStringLiteral("alt.binaries.zendrik.test");

private:
  bool makePar2Set(QString *error);
  bool runPar2Create(const QString &par2, QString *error);
  QByteArray layoutKey() const;
  bool postSpoolFile(const QString &path, const QString &idPrefix, int fileNumber);

  QString m_work;
  TSampleLayout m_layout;
  std::vector<testsupport::GeneratedPosting> m_postings;
  QList<TSampleFile> m_files;
  struct SpoolFile {
    QString name;
    QList<QPair<QString, qint64>> segments; // message id, bytes
  };
  QList<SpoolFile> m_spooled;
  bool m_hasPar2 = false;
};
