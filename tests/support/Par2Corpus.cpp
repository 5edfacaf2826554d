/*
 * Makes a small, repeatable set of files with PAR2 recovery data and hands it out with a chosen
 * damage, as articles and an NZB for a news server. build() has to succeed first: it generates the
 * data, has the par2 program make the set and keeps everything in m_files. posting() spoils copies
 * of those files, so one corpus serves several damages in turn. WritePar2Posting() turns such a
 * list into spool files, leaving out lost articles that the NZB still names.
 */
#include "support/Par2Corpus.h"

#include "support/ArticleEncoder.h"
#include "support/GeneratedPosting.h"
#include "support/SecondYencEncoder.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace testsupport {

namespace {

// A seeded QRandomGenerator repeats its sequence, so each run makes the same bytes and build()
// recognises the files of an earlier run. Each byte is the low eight bits of one generate() call.
QByteArray randomBytes(qint64 size, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray out(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) {
    out[i] = char(gen.generate());
  }
  return out;
}

bool writeFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The three data files: the first holds a block twice (blocks 5 and 6),
// the second ends in a run of zeros longer than two blocks, the third is
// plain random data.
struct DataSpec {
  const char *name;
  qint64 size;
  quint32 seed;
};
// No size is a multiple of the 4096-byte block, so each file ends in a partial block: 200000 = 48
// * 4096 + 3392. Together they span 49 + 40 + 30 = 119 blocks. posting() selects files by these
// names and makeData() by these seeds, so change them together.
constexpr DataSpec DataFiles[] = {
    {"corpus.part1.bin", 200000, 2701},
    {"corpus.part2.bin", 160000, 2702},
    {"corpus.part3.bin", 120000, 2703},
};

QByteArray makeData(const DataSpec &spec) {
  QByteArray data = randomBytes(spec.size, spec.seed);
  constexpr int S = Par2Corpus::BlockSize;
  if (spec.seed == 2701) {
    data.replace(6 * S, S, data.mid(5 * S, S));
  } else if (spec.seed == 2702) {
    data.replace(150000, spec.size - 150000, QByteArray(spec.size - 150000, '\0'));
  }
  return data;
}

// Takes article indexes counted from 0 and records them counted from 1, as the NZB's parts are.
// The holes keep the file's length, so the bytes after them stay at their offsets.
void zeroArticles(Par2PostedFile &f, std::initializer_list<int> articles) {
  QByteArray &data = f.posted;
  for (int a : articles) {
    f.missingArticles << a + 1;
    const qint64 from = qint64(a) * Par2Corpus::ArticleSize;
    // The last article may be shorter: index 7 of the 120000-byte file starts at 114688 and has
    // 5312 bytes. For an index past the end n is not positive and no data changes.
    const qint64 n = qMin<qint64>(Par2Corpus::ArticleSize, data.size() - from);
    if (n > 0) {
      data.replace(from, n, QByteArray(n, '\0'));
    }
  }
}

} // namespace

const char *Par2DamageName(Par2Damage damage) {
  switch (damage) {
  case Par2Damage::None:
    return "Intact";
  case Par2Damage::FirstByteRemoved:
    return "FirstByteRemoved";
  case Par2Damage::LastByteRemoved:
    return "LastByteRemoved";
  case Par2Damage::ByteInsertedAtStart:
    return "ByteInsertedAtStart";
  case Par2Damage::BitFlippedInTwinBlock:
    return "BitFlippedInTwinBlock";
  case Par2Damage::TruncatedByFewKB:
    return "TruncatedByFewKB";
  case Par2Damage::FileNotPosted:
    return "FileNotPosted";
  case Par2Damage::ArticlesMissing:
    return "ArticlesMissing";
  case Par2Damage::FileWithoutArticles:
    return "FileWithoutArticles";
  case Par2Damage::BeyondRepair:
    return "BeyondRepair";
  case Par2Damage::ByteChanged:
    return "ByteChanged";
  case Par2Damage::DataUnderAnotherName:
    return "DataUnderAnotherName";
  case Par2Damage::SwappedNames:
    return "SwappedNames";
  case Par2Damage::DamagedUnderAnotherName:
    return "DamagedUnderAnotherName";
  case Par2Damage::DataLateUnderAnotherName:
    return "DataLateUnderAnotherName";
  }
  return "?";
}

QList<Par2Damage> AllPar2Damages() {
  // Ends at BeyondRepair: the kinds from ByteChanged on are not in this list, so a test that loops
  // over it does not meet them. A new enumerator is not picked up by itself.
  return {Par2Damage::None,
          Par2Damage::FirstByteRemoved,
          Par2Damage::LastByteRemoved,
          Par2Damage::ByteInsertedAtStart,
          Par2Damage::BitFlippedInTwinBlock,
          Par2Damage::TruncatedByFewKB,
          Par2Damage::FileNotPosted,
          Par2Damage::ArticlesMissing,
          Par2Damage::FileWithoutArticles,
          Par2Damage::BeyondRepair};
}

bool Par2ProgramAvailable() {
  return !QStandardPaths::findExecutable(QStringLiteral("par2")).isEmpty();
}

// error is written only on failure and must not be null. After a failure m_files may hold just a
// part of the corpus.
bool Par2Corpus::build(const QString &workFolder, QString *error) {
  m_files.clear();
  QDir().mkpath(workFolder);
  const QString folder = workFolder.endsWith('/') ? workFolder : workFolder + '/';
  QStringList names;
  for (const DataSpec &spec : DataFiles) {
    Par2PostedFile f;
    f.name = QString::fromLatin1(spec.name);
    f.original = makeData(spec);
    f.dataFile = true;
    m_files.append(f);
    names << f.name;
    if (readFile(folder + f.name) != f.original && !writeFile(folder + f.name, f.original)) {
      *error = QStringLiteral("cannot write ") + f.name;
      return false;
    }
  }
  // An existing index file is enough to reuse the set; m_recoveryBlocks and m_volumes are not
  // compared with it. Corpora built with different counts therefore need different work folders.
  if (!QFile::exists(folder + indexName())) {
    QProcess par2;
    par2.setWorkingDirectory(folder);
    par2.setProcessChannelMode(QProcess::MergedChannels);
    // One thread: par2's waiting threads spin, which costs seconds on a busy
    // machine.
    par2.start(QStringLiteral("par2"),
               QStringList{QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-t1"),
                           QStringLiteral("-s%1").arg(BlockSize),
                           QStringLiteral("-c%1").arg(m_recoveryBlocks),
                           QStringLiteral("-n%1").arg(m_volumes), indexName()} +
                   names);
    // waitForFinished() also returns false when par2 could not be started, so that case ends here
    // like a timeout.
    if (!par2.waitForFinished(testWaitMs(60000)) || par2.exitCode() != 0) {
      *error = QStringLiteral("par2 create failed: ") + QString::fromUtf8(par2.readAll());
      return false;
    }
  }
  const QStringList volumes =
      QDir(folder).entryList({QStringLiteral("corpus.vol*.par2")}, QDir::Files, QDir::Name);
  for (const QString &name : QStringList{indexName()} + volumes) {
    Par2PostedFile f;
    f.name = name;
    f.original = readFile(folder + name);
    f.recoveryVolume = name != indexName();
    if (f.original.isEmpty()) {
      *error = QStringLiteral("cannot read ") + name;
      return false;
    }
    m_files.append(f);
  }
  return true;
}

QStringList Par2Corpus::dataNames() const {
  QStringList out;
  for (const Par2PostedFile &f : m_files) {
    if (f.dataFile) {
      out << f.name;
    }
  }
  return out;
}

QByteArray Par2Corpus::original(const QString &name) const {
  for (const Par2PostedFile &f : m_files) {
    if (f.name == name) {
      return f.original;
    }
  }
  return {};
}

QList<Par2PostedFile> Par2Corpus::posting(Par2Damage damage) const {
  QList<Par2PostedFile> out;
  Par2PostedFile late; // a data file posted after the others (named when there is one)
  for (Par2PostedFile f : m_files) {
    f.posted = f.original;
    // Taken before the switch, because some cases rename f and the check after the switch still
    // has to know part3. The par2 files match none of the three and go out unchanged.
    const bool p1 = f.name == QLatin1String("corpus.part1.bin");
    const bool p2 = f.name == QLatin1String("corpus.part2.bin");
    const bool p3 = f.name == QLatin1String("corpus.part3.bin");
    switch (damage) {
    case Par2Damage::None:
      break;
    case Par2Damage::FirstByteRemoved:
      if (p1) {
        // Block k now starts at k * 4096 - 1 and block 0 has lost a byte, so the remaining blocks
        // are found only by searching at shifted offsets.
        f.posted.remove(0, 1);
      }
      break;
    case Par2Damage::LastByteRemoved:
      if (p3) {
        f.posted.chop(1);
      }
      break;
    case Par2Damage::ByteInsertedAtStart:
      if (p3) {
        f.posted.prepend('\x5a');
      }
      break;
    case Par2Damage::BitFlippedInTwinBlock:
      if (p1) {
        f.posted[5 * BlockSize + 100] = char(f.posted[5 * BlockSize + 100] ^ 0x04);
      }
      break;
    case Par2Damage::TruncatedByFewKB:
      // The end of a broken last article: cut inside the zero tail, and a
      // byte damaged before it, so that the zero-padded end is reached by
      // sliding, where every block of zeros is a candidate.
      if (p2) {
        // Leaves 154000 bytes, the last 4000 of them zeros. Byte 148000 lies in block 36 (147456
        // to 151551), which also holds the first zeros of the tail.
        f.posted.chop(6000);
        f.posted[148000] = char(f.posted[148000] ^ 0x20);
      }
      break;
    case Par2Damage::FileNotPosted:
      if (p3) {
        // Left out of the list, the file is missing from the NZB too. FileWithoutArticles keeps it
        // listed and loses only its articles.
        continue;
      }
      break;
    case Par2Damage::ArticlesMissing:
      if (p1) {
        zeroArticles(f, {2, 9});
      } else if (p3) {
        zeroArticles(f, {1});
      }
      break;
    case Par2Damage::FileWithoutArticles:
      if (p3) {
        f.decoded = false;
      }
      break;
    case Par2Damage::BeyondRepair:
      if (p1) {
        // All 49 blocks of this file and 4 * 4 = 16 of part3 make 65, more than the default 60. A
        // corpus with 65 or more recovery blocks would not be beyond repair.
        f.decoded = false;
      } else if (p3) {
        zeroArticles(f, {0, 2, 4, 6});
      }
      break;
    case Par2Damage::ByteChanged:
      if (p2) {
        f.posted[70000] = char(f.posted[70000] ^ 0xff);
      }
      break;
    case Par2Damage::DataUnderAnotherName:
      if (p1) {
        f.name = QStringLiteral("gamma.txt");
      } else if (p3) {
        f.posted.remove(0, 1);
      }
      break;
    case Par2Damage::DamagedUnderAnotherName:
      if (p1) {
        f.name = QStringLiteral("gamma.txt");
        // Byte 30000 is in block 7, past the twin blocks 5 and 6, so no second copy of it exists.
        f.posted[30000] = char(f.posted[30000] ^ 0xff);
      }
      break;
    case Par2Damage::SwappedNames:
      if (p1 || p2) {
        f.name = p1 ? QStringLiteral("corpus.part2.bin") : QStringLiteral("corpus.part1.bin");
      } else if (p3) {
        f.posted[1000] = char(f.posted[1000] ^ 0xff);
      }
      break;
    case Par2Damage::DataLateUnderAnotherName:
      if (p1) {
        // Copied before the bytes below are overwritten, so late keeps the real data. Its name,
        // once set, tells the check after the switch to append it behind part3.
        late = f;
        late.name = QStringLiteral("gamma.txt");
        f.posted.resize(f.original.size());
        // The fixed seed repeats the filler in each run. It is written as 32-bit words, and 200000
        // / 4 = 50000 leaves no byte over. data() detaches the array, so original stays intact.
        QRandomGenerator(20261218).fillRange(reinterpret_cast<quint32 *>(f.posted.data()),
                                             f.posted.size() / 4);
      }
      break;
    }
    out.append(f);
    if (p3 && !late.name.isEmpty()) {
      out.append(late);
    }
  }
  return out;
}

namespace {

// A body of plain text lines, as a text post carries it: no begin line of
// any encoding, so nothing of the file's bytes and no checksum comes with
// it.
QByteArray plainTextBody(const QByteArray &data) {
  QByteArray body;
  // One line more than the whole 64-byte pieces, at most 200: 640 bytes give 11 lines, an empty
  // file one.
  const int lines = int(qMin<qint64>(200, data.size() / 64 + 1));
  for (int i = 0; i < lines; ++i) {
    body += "Line " + QByteArray::number(i + 1) + " of a plain text post, " +
            QByteArray::number(data.size()) + " bytes in the original.\r\n";
  }
  return body;
}

} // namespace

// Spool names and message ids depend only on a file's place in the list and the part number, and
// old files are not removed. Give each posting an empty spoolFolder, or an article meant to be
// lost may still lie there from an earlier one.
bool WritePar2Posting(const QList<Par2PostedFile> &files, const QString &spoolFolder,
                      const QString &nzbPath, const QString &group, QString *error) {
  QDir().mkpath(spoolFolder);
  QByteArray nzb = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
  int number = 0;
  for (const Par2PostedFile &f : files) {
    ++number;
    const QByteArray &data = f.posted;
    const bool oneArticle = f.uuencoded || f.plainText;
    const int total =
        oneArticle ? 1 : int((data.size() + Par2Corpus::ArticleSize - 1) / Par2Corpus::ArticleSize);
    nzb += "  <file poster=\"" + QString::fromLatin1(kGeneratedPoster).toHtmlEscaped().toUtf8() +
           "\" date=\"1765800000\" subject=\"" +
           QStringLiteral("\"%1\" yEnc (1/%2)").arg(f.name).arg(total).toHtmlEscaped().toUtf8() +
           "\">\n    <groups><group>" + group.toUtf8() + "</group></groups>\n    <segments>\n";
    for (int part = 1; part <= total; ++part) {
      const QString id = QStringLiteral("corpus.%1.%2@zendrik.test").arg(number).arg(part);
      // begin and end count from 1 and both belong to the part: part 13 of 200000 bytes runs from
      // 196609 to 200000, which is 3392 bytes.
      const qint64 begin = qint64(part - 1) * Par2Corpus::ArticleSize + 1;
      const qint64 end = oneArticle
                             ? data.size()
                             : qMin<qint64>(qint64(part) * Par2Corpus::ArticleSize, data.size());
      // Stands before the skip below so that lost articles are listed too. bytes is the size of
      // the raw data, not of the encoded article.
      nzb += "      <segment bytes=\"" + QByteArray::number(end - begin + 1) + "\" number=\"" +
             QByteArray::number(part) + "\">" + id.toUtf8() + "</segment>\n";
      if (!f.decoded || f.missingArticles.contains(part)) {
        continue; // the server answers 430
      }
      TYencFixture options;
      options.Name = f.name.toUtf8();
      options.EncodeLines = f.secondEncoder ? SecondYencEncodeLines : nullptr;
      options.Headers = "From: " + QByteArray(kGeneratedPoster) +
                        "\r\nNewsgroups: " + group.toUtf8() + "\r\nSubject: \"" + f.name.toUtf8() +
                        "\" yEnc (" + QByteArray::number(part) + "/" + QByteArray::number(total) +
                        ")\r\nMessage-ID: <" + id.toUtf8() + ">";
      TLineFixture lines;
      lines.Name = options.Name;
      const QByteArray article =
          f.plainText   ? options.Headers + "\r\n\r\n" + plainTextBody(data)
          : f.uuencoded ? options.Headers + "\r\n\r\n" + UUArticle(data, lines)
          : total == 1  ? YencArticle(data, options)
                        : YencPartArticle(data, part, total, begin, end, options);
      // The server numbers articles by file name order; the leading zeros keep that equal to part
      // order up to 999.
      const QString path = spoolFolder + QStringLiteral("/%1-%2.art")
                                             .arg(number, 3, 10, QLatin1Char('0'))
                                             .arg(part, 3, 10, QLatin1Char('0'));
      if (!writeFile(path, article)) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
      }
    }
    nzb += "    </segments>\n  </file>\n";
  }
  nzb += "</nzb>\n";
  if (!writeFile(nzbPath, nzb)) {
    *error = QStringLiteral("cannot write ") + nzbPath;
    return false;
  }
  return true;
}

} // namespace testsupport
