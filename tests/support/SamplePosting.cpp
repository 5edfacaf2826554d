/*
 * Turns a layout of generated and ready-made files into a complete test posting: source files on
 * disk, a PAR2 set over them, yEnc articles in a spool folder and an NZB that lists it all. The
 * constructor only describes the generated files; build() then works through the stages in a fixed
 * order, because each one reads what the previous ones put into m_files and m_spooled. Generated
 * files get no spool articles, while ready files and PAR2 files are both cut into articles by the
 * same method. writeNzb() also works alone and then lists just what is known at that point.
 */
#include "support/SamplePosting.h"

#include "foundation/Options.h"
#include "support/ArticleEncoder.h"
#include "support/GeneratedFiles.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Written beside a PAR2 set made for a layout, so a later build reuses it.
const QString Par2DoneMarker = QStringLiteral("par2-set.done");

// Also covers the double quote, which the NZB subject needs: it quotes the file name inside a
// double-quoted attribute.
QString xmlEscape(const QString &text) {
  return text.toHtmlEscaped();
}

} // namespace

// Touches no disk. Each size takes the next seed and the next number from 1, so the default layout
// gives zendrik-demo.part1.bin with seed 20261215, part2 with 20261216, and so on.
SamplePosting::SamplePosting(const QString &workFolder, const TSampleLayout &layout)
    : m_work(workFolder), m_layout(layout) {
  std::uint64_t seed = layout.FirstSeed;
  int n = 1;
  for (quint64 size : layout.Sizes) {
    testsupport::GeneratedPosting p;
    p.seed = seed++;
    p.fileSize = size;
    p.partSize = layout.PartSize;
    p.name = QStringLiteral("%1.part%2.bin").arg(layout.BaseName).arg(n++).toStdString();
    m_postings.push_back(p);
  }
}

// Call it once per object: m_files and m_spooled are appended to and not cleared, so a second call
// would list the files twice. On failure it returns false with the reason in *error, and files
// written so far stay.
bool SamplePosting::build(QString *error) {
  QDir().mkpath(sourceFolder());
  QDir().mkpath(spoolFolder());
  // Every article is written again below; none of an earlier build stays.
  for (const QString &old : QDir(spoolFolder()).entryList({QStringLiteral("*.art")}, QDir::Files)) {
    QFile::remove(spoolFolder() + QLatin1Char('/') + old);
  }
  for (const auto &p : m_postings) {
    const QString name = QString::fromStdString(p.fileName());
    const QString path = sourceFolder() + QLatin1Char('/') + name;
    // Written through a temporary name: a file of the right size is complete.
    const bool kept = m_layout.ReuseSource && QFileInfo(path).size() == qint64(p.fileSize);
    if (!kept && !testsupport::writeGeneratedFile(path, p)) {
      *error = QStringLiteral("cannot write ") + name;
      return false;
    }
    // The checksum is computed from the posting's description, not from the path, so a kept source
    // file is not read here.
    m_files.append({name, testsupport::generatedFileCrc32(p), qint64(p.fileSize)});
  }
  int number = 1;
  for (const QString &ready : m_layout.ReadyFiles) {
    const QString copy = sourceFolder() + QLatin1Char('/') + QFileInfo(ready).fileName();
    // QFile::copy() does not overwrite, so a copy left by an earlier build has to go first.
    QFile::remove(copy);
    if (!QFile::copy(ready, copy) || !postSpoolFile(copy, QStringLiteral("file"), number++)) {
      *error = QStringLiteral("cannot post ") + ready;
      return false;
    }
  }
  // Must follow both loops, since par2 gets its input names from m_files, and must precede the
  // NZB, which lists the spooled PAR2 files.
  if (!makePar2Set(error)) {
    return false;
  }
  return writeNzb(error);
}

// Reuses or creates the set, then spools every .par2 file in the source folder. The "par2" id
// prefix keeps its message ids apart from those of the ready files, which are numbered from 1 as
// well.
bool SamplePosting::makePar2Set(QString *error) {
  const QString par2 = QStandardPaths::findExecutable(QStringLiteral("par2"));
  if (par2.isEmpty()) {
    return true; // the posting works without its PAR2 set
  }
  const QString source = sourceFolder();
  QFile marker(source + QLatin1Char('/') + Par2DoneMarker);
  // The marker must match the current key byte for byte, so a changed option, name, size or
  // checksum leads to a new set.
  const bool kept =
      m_layout.ReuseSource && marker.open(QIODevice::ReadOnly) && marker.readAll() == layoutKey();
  marker.close();
  if (!kept && !runPar2Create(par2, error)) {
    return false;
  }
  // Sorted by name, so the same set gets the same file numbers and message ids on each build.
  const QStringList made =
      QDir(source).entryList({QStringLiteral("*.par2")}, QDir::Files, QDir::Name);
  int number = 1;
  for (const QString &name : made) {
    if (!postSpoolFile(source + QLatin1Char('/') + name, QStringLiteral("par2"), number++)) {
      *error = QStringLiteral("cannot post ") + name;
      return false;
    }
  }
  m_hasPar2 = !made.isEmpty();
  return true;
}

// Runs par2 inside the source folder, so the set stores bare file names. The marker goes first and
// comes back last: a run that fails in between leaves none, and the next build cannot take a
// partial set for a finished one.
bool SamplePosting::runPar2Create(const QString &par2, QString *error) {
  const QString source = sourceFolder();
  QFile::remove(source + QLatin1Char('/') + Par2DoneMarker);
  // Old volumes would otherwise be picked up by the "*.par2" listing in makePar2Set() and posted
  // with the new set.
  for (const QString &old : QDir(source).entryList({QStringLiteral("*.par2")}, QDir::Files)) {
    QFile::remove(source + QLatin1Char('/') + old);
  }
  QStringList args = {QStringLiteral("create"), QStringLiteral("-q")};
  args << m_layout.Par2Options << m_layout.BaseName + QStringLiteral(".par2");
  for (const TSampleFile &f : m_files) {
    args << f.name;
  }
  QProcess process;
  process.setWorkingDirectory(source);
  process.start(par2, args);
  // A false wait means a timeout or a failed start. The kill and second wait end a process that is
  // still running before QProcess is destroyed.
  if (!process.waitForFinished(testWaitMs(m_layout.Par2TimeoutMs)) || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished();
    *error = QStringLiteral("par2 create failed: ") +
             QString::fromLocal8Bit(process.readAllStandardError());
    return false;
  }
  if (m_layout.ReuseSource) {
    QFile done(source + QLatin1Char('/') + Par2DoneMarker);
    if (!done.open(QIODevice::WriteOnly) || done.write(layoutKey()) < 0) {
      *error = QStringLiteral("cannot write ") + done.fileName();
      return false;
    }
  }
  return true;
}

// What a PAR2 set is made from: the options and the source files (called
// before the set's own files join m_files).
QByteArray SamplePosting::layoutKey() const {
  // One line of options, then one line per file, such as "zendrik-demo.part1.bin 1300000 "
  // followed by its CRC.
  QByteArray key = m_layout.Par2Options.join(QLatin1Char(' ')).toUtf8() + '\n';
  for (const TSampleFile &f : m_files) {
    key += f.name.toUtf8() + ' ' + QByteArray::number(f.size) + ' ' + CrcHex(f.crc32) + '\n';
  }
  return key;
}

// Cuts one file into articles of PartSize bytes, writes each to the spool folder and records the
// file for the NZB and in m_files. Neither list is changed when it returns false.
bool SamplePosting::postSpoolFile(const QString &path, const QString &idPrefix, int fileNumber) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    return false;
  }
  const QByteArray data = in.readAll();
  const QString name = QFileInfo(path).fileName();
  const qint64 partSize = m_layout.PartSize;
  // Rounds up: 600000 bytes in parts of 250000 give 3. An empty file gives 0, so no article is
  // written.
  const int total = int((data.size() + partSize - 1) / partSize);
  SpoolFile spooled{name, {}};
  for (int part = 1; part <= total; ++part) {
    const QString id =
        m_layout.MessageIdPrefix +
        QStringLiteral("%1.%2.%3@zendrik.test").arg(idPrefix).arg(fileNumber).arg(part);
    TYencFixture options;
    options.Name = name.toUtf8();
    options.Headers = "From: " + QByteArray(testsupport::kGeneratedPoster) +
                      "\r\nNewsgroups: " + Group.toUtf8() + "\r\nSubject: \"" + name.toUtf8() +
                      "\" yEnc (" + QByteArray::number(part) + "/" + QByteArray::number(total) +
                      ")\r\nMessage-ID: <" + id.toUtf8() + ">";
    // yEnc offsets count from 1 and include the end. For 600000 bytes the third part runs from
    // 500001 to 600000, so its length below is end - begin + 1 = 100000.
    const qint64 begin = qint64(part - 1) * partSize + 1;
    const qint64 end = qMin<qint64>(qint64(part) * partSize, data.size());
    const QByteArray article = total == 1 ? YencArticle(data, options)
                                          : YencPartArticle(data, part, total, begin, end, options);
    // Numbers are padded to three digits, as in file-001-002.art; the .art ending is what build()
    // clears.
    QFile out(spoolFolder() + QStringLiteral("/%1-%2-%3.art")
                                  .arg(idPrefix)
                                  .arg(fileNumber, 3, 10, QLatin1Char('0'))
                                  .arg(part, 3, 10, QLatin1Char('0')));
    if (!out.open(QIODevice::WriteOnly) || out.write(article) != article.size()) {
      return false;
    }
    spooled.segments.append({id, end - begin + 1});
  }
  m_spooled.append(spooled);
  in.seek(0);
  // Recovery volumes stay paused in the queue until a repair needs them.
  const bool volume = name.contains(QStringLiteral(".vol"), Qt::CaseInsensitive);
  m_files.append({name, Crc32Of(data), data.size(), volume});
  return true;
}

// Lists generated files first, then spooled ones, then the entries that exist only here. Segment
// sizes are counts of file data, not of encoded article bytes.
bool SamplePosting::writeNzb(QString *error) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD NZB 1.1//EN\" "
                   "\"http://www.newzbin.com/DTD/nzb/nzb-1.1.dtd\">\n"
                   "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
  const QByteArray poster = xmlEscape(QString::fromLatin1(testsupport::kGeneratedPoster)).toUtf8();
  auto fileElement = [&](const QString &name, const QList<QPair<QString, qint64>> &segments) {
    xml += "  <file poster=\"" + poster + "\" date=\"1765800000\" subject=\"" +
           xmlEscape(QStringLiteral("\"%1\" yEnc (1/%2)").arg(name).arg(segments.size())).toUtf8() +
           "\">\n    <groups><group>" + Group.toUtf8() + "</group></groups>\n    <segments>\n";
    int number = 1;
    for (const auto &segment : segments) {
      xml += "      <segment bytes=\"" + QByteArray::number(segment.second) + "\" number=\"" +
             QByteArray::number(number++) + "\">" + xmlEscape(segment.first).toUtf8() +
             "</segment>\n";
    }
    xml += "    </segments>\n  </file>\n";
  };
  for (const auto &p : m_postings) {
    QList<QPair<QString, qint64>> segments;
    for (std::uint32_t part = 1; part <= p.partCount(); ++part) {
      // The last part takes the remainder: part 6 of 1300000 bytes at 250000 each is 1300000 -
      // 1250000 = 50000.
      const qint64 bytes =
          qMin<qint64>(p.partSize, qint64(p.fileSize) - qint64(part - 1) * p.partSize);
      segments.append({QString::fromStdString(p.messageId(part)), bytes});
    }
    fileElement(QString::fromStdString(p.fileName()), segments);
  }
  for (const SpoolFile &f : m_spooled) {
    fileElement(f.name, f.segments);
  }
  // With -1 the loop does not run, 0 lists the index alone, and 3 adds vol00+01, vol01+02 and
  // vol03+04: each volume starts where the one before ends and holds twice its blocks.
  for (int volume = 0; volume <= m_layout.ListedPar2Volumes; ++volume) {
    const QString name =
        volume == 0 ? m_layout.BaseName + QStringLiteral(".par2")
                    : m_layout.BaseName + QStringLiteral(".vol%1+%2.par2")
                                              .arg((1 << (volume - 1)) - 1, 2, 10, QLatin1Char('0'))
                                              .arg(1 << (volume - 1), 2, 10, QLatin1Char('0'));
    // The shift binds tighter than the conditional, so volumes get 100000, 200000, 400000 bytes
    // and the index stays at 20000.
    const qint64 bytes = volume == 0 ? 20'000 : 100'000 << (volume - 1);
    const QString id =
        m_layout.MessageIdPrefix + QStringLiteral("listed.%1@zendrik.test").arg(volume);
    fileElement(name, {{id, bytes}});
  }
  xml += "</nzb>\n";
  QFile out(nzbPath());
  if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size()) {
    *error = QStringLiteral("cannot write ") + nzbPath();
    return false;
  }
  return true;
}
