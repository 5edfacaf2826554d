// zendrik_bench_posting: makes (once) the whole-program benchmark's posting in
// a cache folder and writes its manifest for bench/whole_program.py.
//
//   zendrik_bench_posting --work build/bench-cache/posting
//
// Ten generated files of 100,000,000 bytes in parts of 700 KiB (the news
// server makes their yEnc articles from the message ids, no spool needed)
// and a 5 % PAR2 set made by the system's `par2 create`, posted as yEnc
// articles in the spool folder. Source files and PAR2 set stay in the work
// folder and are reused by later calls; the spool and the NZB are written
// each time. The manifest (manifest.json in the work folder) lists the NZB,
// the spool, the source folder and every file with its size and CRC-32.
#include "support/SamplePosting.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

TSampleLayout benchLayout() {
  TSampleLayout layout;
  layout.Sizes = QList<quint64>(10, 100'000'000);
  layout.PartSize = 700 * 1024;
  layout.FirstSeed = 18'000'001;
  layout.BaseName = QStringLiteral("zendrik-bench");
  layout.Par2Options = {QStringLiteral("-r5")};
  layout.Par2TimeoutMs = 30 * 60 * 1000;
  layout.ReuseSource = true;
  return layout;
}

int fail(const QString &text) {
  std::fprintf(stderr, "zendrik_bench_posting: %s\n", qPrintable(text));
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Makes the whole-program benchmark's 1 GB posting.");
  parser.addHelpOption();
  const QCommandLineOption workOption("work", "Cache folder of the posting.", "folder");
  parser.addOption(workOption);
  parser.process(app);
  if (!parser.isSet(workOption)) {
    return fail(QStringLiteral("--work is required"));
  }
  const QString work = QDir(parser.value(workOption)).absolutePath();
  QDir().mkpath(work);
  QDir(work + QStringLiteral("/spool")).removeRecursively();

  const TSampleLayout layout = benchLayout();
  SamplePosting posting(work, layout);
  QString error;
  if (!posting.build(&error)) {
    return fail(error);
  }
  if (!posting.hasPar2()) {
    return fail(QStringLiteral("no PAR2 set: is par2 installed?"));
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
  const QJsonObject manifest{{"nzb", posting.nzbPath()},
                             {"spool", posting.spoolFolder()},
                             {"source", posting.sourceFolder()},
                             {"group", SamplePosting::Group},
                             {"articles", articles},
                             {"files", files}};
  QSaveFile out(work + QStringLiteral("/manifest.json"));
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(manifest).toJson()) < 0 ||
      !out.commit()) {
    return fail(QStringLiteral("cannot write the manifest"));
  }
  std::printf("%s\n", qPrintable(out.fileName()));
  return 0;
}
