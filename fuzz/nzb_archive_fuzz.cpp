// The NZB import's unpacking of a ZIP, GZIP or RAR archive (by its ending):
// only NZB files come out, each directly in the target folder under a bare
// name and within the size limit, and nothing is written anywhere else.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/nzb/NzbArchiveExtract.h"

#include <QFileInfo>

#include <iterator>

namespace {

const char *const Names[] = {"input.zip", "input.nzb.gz", "input.gz", "input.rar"};
constexpr qint64 Limit = 1 << 20;

} // namespace

ZENDRIK_FUZZ_TARGET(nzb_archive) {
  fuzz::InputReader in(data, size);
  const QString name = QString::fromLatin1(Names[in.byte() % std::size(Names)]);
  const QString folder = fuzz::freshFolder(QStringLiteral("archive"));
  const QString archive = folder + QLatin1Char('/') + name;
  fuzz::writeFile(archive, in.rest());
  const QString target = fuzz::freshFolder(QStringLiteral("deep/er/target"));
  const fuzz::FolderListing before = fuzz::listFolder(fuzz::scratchRoot());

  const NzbArchiveExtraction r = extractNzbFiles(archive, target, Limit);
  fuzz::checkWrittenOnlyInside(fuzz::scratchRoot(), before, target);
  for (const QString &path : r.ExtractedNZBFiles) {
    const QFileInfo info(path);
    fuzz::check(info.absolutePath() == target && info.isFile() && !info.isSymLink(),
                "an NZB taken out of an archive is not a file in the target folder");
    fuzz::check(info.fileName().endsWith(QLatin1String(".nzb"), Qt::CaseInsensitive),
                "a file taken out of an archive is no NZB");
    fuzz::check(info.size() <= Limit, "an NZB taken out of an archive is over the limit");
  }
  return 0;
}
