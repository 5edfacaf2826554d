// zendrik_bench_posting: makes (once) the whole-program benchmark's postings
// in a cache folder and writes a manifest for bench/whole_program.py.
//
//   zendrik_bench_posting --work build/bench-cache/posting
//   zendrik_bench_posting --work build/bench-cache/posting-4gb --large 20
//   zendrik_bench_posting --work build/bench-cache/collections --collections 300
//   zendrik_bench_posting --work build/bench-cache/queue --queue 2000
//
// The large posting: ten generated files of 100,000,000 bytes in parts of
// 700 KiB (the news server makes their yEnc articles from the message ids,
// no spool needed) and a 5 % PAR2 set made by the system's `par2 create`,
// posted as yEnc articles in the spool folder. --large N: N files of
// 200,000,000 bytes instead (20: 4 GB, for the cost per gigabyte as postings
// grow), in the same parts and with the same 5 % set.
//
// --collections N: N small postings side by side, each its own NZB of three
// generated files of 1,000,000 bytes in parts of 250,000 and its 5 % PAR2
// set, with a spool of its own; message ids and names differ between them.
// They are made four at a time; a later call for fewer reuses the first.
//
// --queue N: N NZBs of four generated files of nineteen 700 KiB parts each
// and a PAR2 index and three volumes of one part (80 segments), for a start
// with a large saved queue; nothing is served or written but the NZBs.
//
// Source files and PAR2 sets stay in the work folder and are reused by later
// calls; spools and NZBs are written each time. The manifest (manifest.json
// in the work folder) names the NZBs, spools and source folders and every
// file with its size and CRC-32; its path is printed.
#include "support/SamplePosting.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

TSampleLayout largeLayout(int files) {
  TSampleLayout layout;
  layout.Sizes = files > 0 ? QList<quint64>(files, 200'000'000) : QList<quint64>(10, 100'000'000);
  layout.PartSize = 700 * 1024;
  layout.FirstSeed = files > 0 ? 19'000'001 : 18'000'001;
  layout.BaseName = files > 0 ? QStringLiteral("zendrik-bench%1x200").arg(files)
                              : QStringLiteral("zendrik-bench");
  layout.MessageIdPrefix = files > 0 ? layout.BaseName + QLatin1Char('.') : QString();
  layout.Par2Options = {QStringLiteral("-r5")};
  layout.Par2TimeoutMs = 30 * 60 * 1000;
  layout.ReuseSource = true;
  return layout;
}

TSampleLayout collectionLayout(int number) {
  TSampleLayout layout;
  layout.Sizes = QList<quint64>(3, 1'000'000);
  layout.PartSize = 250'000;
  layout.FirstSeed = 30'000'000 + quint64(number) * 10;
  layout.BaseName = QStringLiteral("zendrik-c%1").arg(number, 4, 10, QLatin1Char('0'));
  layout.MessageIdPrefix = layout.BaseName + QLatin1Char('.');
  // Blocks of 32 KiB (92 per set, 5 of recovery): par2's default of 2,000
  // blocks takes a minute per set to make here.
  layout.Par2Options = {QStringLiteral("-r5"), QStringLiteral("-s32768")};
  layout.Par2TimeoutMs = 10 * 60 * 1000;
  layout.ReuseSource = true;
  return layout;
}

TSampleLayout queueLayout(int number) {
  TSampleLayout layout;
  layout.Sizes = QList<quint64>(4, 19 * 700 * 1024);
  layout.PartSize = 700 * 1024;
  layout.FirstSeed = 50'000'000 + quint64(number) * 10;
  layout.BaseName = QStringLiteral("zendrik-q%1").arg(number, 4, 10, QLatin1Char('0'));
  layout.MessageIdPrefix = layout.BaseName + QLatin1Char('.');
  layout.ListedPar2Volumes = 3;
  return layout;
}

int fail(const QString &text) {
  std::fprintf(stderr, "zendrik_bench_posting: %s\n", qPrintable(text));
  return 1;
}

// Builds one posting with its PAR2 set; its manifest entry, or an empty
// object after a failure (error set).
QJsonObject buildPosting(const QString &work, const TSampleLayout &layout, QString *error) {
  QDir().mkpath(work);
  QDir(work + QStringLiteral("/spool")).removeRecursively();
  SamplePosting posting(work, layout);
  if (!posting.build(error)) {
    return {};
  }
  if (!posting.hasPar2()) {
    *error = QStringLiteral("no PAR2 set: is par2 installed?");
    return {};
  }
  QJsonArray files;
  qint64 articles = 0;
  for (const TSampleFile &f : posting.files()) {
    articles += (f.size + layout.PartSize - 1) / layout.PartSize;
    files.append(QJsonObject{{"name", f.name},
                             {"size", f.size},
                             {"crc32", QString::number(f.crc32, 16).rightJustified(8, '0')},
                             {"recovery_volume", f.recoveryVolume}});
  }
  return QJsonObject{{"nzb", posting.nzbPath()},
                     {"spool", posting.spoolFolder()},
                     {"source", posting.sourceFolder()},
                     {"group", SamplePosting::Group},
                     {"articles", articles},
                     {"files", files}};
}

bool writeManifest(const QString &work, const QJsonObject &manifest, QString *error) {
  QSaveFile out(work + QStringLiteral("/manifest.json"));
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(manifest).toJson()) < 0 ||
      !out.commit()) {
    *error = QStringLiteral("cannot write the manifest");
    return false;
  }
  std::printf("%s\n", qPrintable(out.fileName()));
  return true;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Makes the whole-program benchmark's postings.");
  parser.addHelpOption();
  const QCommandLineOption workOption("work", "Cache folder of the posting.", "folder");
  const QCommandLineOption collectionsOption("collections",
                                             "Make N small postings with their PAR2 sets.", "N");
  const QCommandLineOption queueOption("queue", "Make N NZBs of 80 segments for the queue.", "N");
  const QCommandLineOption largeOption(
      "large", "Make the large posting of N files of 200,000,000 bytes.", "N");
  parser.addOptions({workOption, collectionsOption, queueOption, largeOption});
  parser.process(app);
  if (!parser.isSet(workOption)) {
    return fail(QStringLiteral("--work is required"));
  }
  const QString work = QDir(parser.value(workOption)).absolutePath();
  QDir().mkpath(work);
  QString error;

  if (parser.isSet(queueOption)) {
    const int count = parser.value(queueOption).toInt();
    QJsonArray nzbs;
    qint64 segments = 0;
    for (int i = 1; i <= count; ++i) {
      const TSampleLayout layout = queueLayout(i);
      SamplePosting posting(work, layout);
      if (!posting.writeNzb(&error)) {
        return fail(error);
      }
      nzbs.append(posting.nzbPath());
      for (const quint64 size : layout.Sizes) {
        segments += qint64((size + layout.PartSize - 1) / layout.PartSize);
      }
      segments += layout.ListedPar2Volumes + 1;
    }
    return writeManifest(work, QJsonObject{{"nzbs", nzbs}, {"segments", segments}}, &error)
               ? 0
               : fail(error);
  }

  if (parser.isSet(collectionsOption)) {
    const int count = parser.value(collectionsOption).toInt();
    std::vector<QJsonObject> entries(size_t(qMax(count, 0)));
    std::vector<QString> errors(entries.size());
    std::atomic<int> next{0};
    std::vector<std::thread> makers;
    for (int t = 0; t < 4; ++t) {
      makers.emplace_back([&] {
        for (int i = next++; i < count; i = next++) {
          const TSampleLayout layout = collectionLayout(i + 1);
          entries[size_t(i)] =
              buildPosting(work + QLatin1Char('/') + layout.BaseName, layout, &errors[size_t(i)]);
        }
      });
    }
    for (std::thread &maker : makers) {
      maker.join();
    }
    QJsonArray collections;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].isEmpty()) {
        return fail(errors[i]);
      }
      collections.append(entries[i]);
    }
    return writeManifest(work, QJsonObject{{"collections", collections}}, &error) ? 0 : fail(error);
  }

  const QJsonObject manifest =
      buildPosting(work, largeLayout(parser.value(largeOption).toInt()), &error);
  if (manifest.isEmpty()) {
    return fail(error);
  }
  return writeManifest(work, manifest, &error) ? 0 : fail(error);
}
