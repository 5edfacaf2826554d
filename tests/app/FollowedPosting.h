#pragma once

#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QString>

// One file of 73 articles ("followed.bin") with its PAR2 index and a
// recovery volume, made by the par2 program, as a spool of the loopback news
// server, which counts the articles it serves and sends them slowly, so that
// the program follows the file's assembly for a while.
//
//   FollowedPosting posting;
//   ASSERT_TRUE(posting.write(folder, &error));
//   posting.serve(server, 20'000);
//   ... posting.nzbPath(), posting.servedParts(server), posting.partId(n)
class FollowedPosting {
public:
  static constexpr int Parts = 73;

  // The file, its set and the spool in Folder; false with Error when the
  // par2 program is missing or failed.
  bool write(const QString &Folder, QString *Error) {
    m_folder = Folder;
    const std::vector<std::uint8_t> bytes = testsupport::generatedBytes(
        59, 0, size_t(Parts) * testsupport::Par2Corpus::ArticleSize - 5000);
    m_original = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    const QString work = Folder + QStringLiteral("/followed-set");
    QDir().mkpath(work);
    if (!writeFileBytes(work + QStringLiteral("/followed.bin"), m_original)) {
      *Error = QStringLiteral("cannot write followed.bin");
      return false;
    }
    QProcess par2;
    par2.setWorkingDirectory(work);
    par2.start(QStringLiteral("par2"),
               {"c", "-q", "-q", "-r5", "-n1", "followed.par2", "followed.bin"});
    if (!par2.waitForFinished(60000) || par2.exitCode() != 0) {
      *Error = QStringLiteral("par2 failed: ") + QString::fromLocal8Bit(par2.readAll());
      return false;
    }
    QList<testsupport::Par2PostedFile> files;
    files.append({QStringLiteral("followed.bin"), m_original, m_original, true});
    for (const QString &name : QDir(work).entryList({"*.par2"}, QDir::Files, QDir::Name)) {
      const QByteArray set = fileBytes(work + QLatin1Char('/') + name);
      testsupport::Par2PostedFile f{name, set, set};
      f.recoveryVolume = name.contains(QStringLiteral(".vol"));
      files.append(f);
    }
    return testsupport::WritePar2Posting(files, spool(), nzbPath(), SamplePosting::Group, Error);
  }

  // On Server at RatePerConnection bytes a second, the articles counted.
  void serve(NewsServerProcess &Server, int RatePerConnection) const {
    Server.setCountServed(true);
    Server.addSpool(spool());
    Server.addFault(QStringLiteral("slow rate=%1").arg(RatePerConnection));
  }

  QString nzbPath() const { return m_folder + QStringLiteral("/followed.nzb"); }
  QByteArray original() const { return m_original; }
  // The message id of the file's article N (without angle brackets).
  static QString partId(int N) { return QStringLiteral("corpus.1.%1@zendrik.test").arg(N); }
  // The file's articles Server has served so far.
  static int servedParts(const NewsServerProcess &Server) {
    int parts = 0;
    const QHash<QString, int> counts = Server.servedCounts();
    for (auto it = counts.begin(); it != counts.end(); ++it)
      parts += it.key().startsWith(QStringLiteral("corpus.1.")) ? 1 : 0;
    return parts;
  }

private:
  QString spool() const { return m_folder + QStringLiteral("/followed-spool"); }
  QString m_folder;
  QByteArray m_original;
};
