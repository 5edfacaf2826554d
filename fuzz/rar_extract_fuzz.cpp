// A RAR set through RarArchive as the post-processing extraction drives it
// (list, then extract everything with folders, going on after a failed
// entry): the input is one to three volumes under one of the naming schemes.
// Nothing is written outside the destination, the progress stays within its
// total, and what is reported extracted lies in the destination with its
// declared size. The extractor programs for encrypted sets are left out: the
// fuzzer exercises our own reading.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/archive/RarArchive.h"

#include <QFileInfo>

namespace {

QString volumeName(int scheme, int index) {
  switch (scheme) {
  case 0:
    return index == 0 ? QStringLiteral("set.rar")
                      : QStringLiteral("set.r%1").arg(index - 1, 2, 10, QLatin1Char('0'));
  case 1:
    return QStringLiteral("set.part%1.rar").arg(index + 1);
  default:
    return QStringLiteral("set.%1").arg(index + 1, 3, 10, QLatin1Char('0'));
  }
}

} // namespace

ZENDRIK_FUZZ_TARGET(rar_extract) {
  fuzz::InputReader in(data, size);
  const uint8_t layout = in.byte();
  const int scheme = layout % 3;
  const int volumes = 1 + (layout >> 2) % 3;
  const QString folder = fuzz::freshFolder(QStringLiteral("set"));
  for (int v = 0; v < volumes; ++v) {
    QByteArray bytes;
    if (v + 1 < volumes) {
      const int length = in.byte() << 8 | in.byte();
      for (int i = 0; i < length && !in.atEnd(); ++i) {
        bytes.append(char(in.byte()));
      }
    } else {
      bytes = in.rest();
    }
    fuzz::writeFile(folder + QLatin1Char('/') + volumeName(scheme, v), bytes);
  }
  const QString dest = fuzz::freshFolder(QStringLiteral("deep/er/out"));
  const fuzz::FolderListing before = fuzz::listFolder(fuzz::scratchRoot());

  RarArchive rar;
  rar.ForceTestToEnd = true;
  rar.UnarProgram = rar.LsarProgram = QStringLiteral("/nonexistent/unar");
  rar.events.onProgress = [](qint64 total, qint64 done, qint64 fileTotal, qint64 fileDone) {
    fuzz::check(total >= 0 && done >= 0 && done <= total, "the progress leaves its total");
    fuzz::check(fileDone >= 0 && fileDone <= fileTotal, "an entry's progress leaves its size");
  };
  rar.events.onReplace = [](const QString &, QString &) { return RarArchive::rrRename; };
  rar.events.onFileProcessed = [&](const QString &entry, const QString &out,
                                   RarArchive::Operation op, int result) {
    if (result != 0 || op != RarArchive::roExtract) {
      return;
    }
    const QFileInfo info(out);
    fuzz::check(out.startsWith(dest + QLatin1Char('/')) && info.exists(),
                "an entry reported extracted is not in the destination");
    // Entries may share a name: the file has the size one of them declares.
    bool declared = false;
    for (const RarArchive::FileItem &item : rar.files()) {
      declared = declared || (item.name == entry && info.size() == item.unpackedSize);
    }
    fuzz::check(declared, "an extracted entry has another size than declared");
  };
  if (rar.openAndList(folder + QLatin1Char('/') + volumeName(scheme, 0))) {
    rar.extract(dest, true);
  }
  fuzz::checkWrittenOnlyInside(fuzz::scratchRoot(), before, dest);
  return 0;
}
