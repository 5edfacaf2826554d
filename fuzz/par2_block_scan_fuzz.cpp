// The block scan as the PAR2 thread runs it over a downloaded file of a set
// (two files, 512-byte blocks, made by par2 create): the input is the file,
// under one of the set's names, as a split piece of one, or under a foreign
// name. The scan writes only in the set's folder (a joined file), counts no
// more blocks than the set has, and a file it calls intact holds the set's
// bytes.
#include "BuildPaths.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "foundation/Stream.h"
#include "postprocess/TPar2.h"

#include <QCryptographicHash>
#include <QFile>

#include <iterator>

namespace {

const char *const Names[] = {"a.bin", "b.bin", "a.bin.001", "a.bin.002", "other.dat"};

} // namespace

ZENDRIK_FUZZ_TARGET(par2_block_scan) {
  static const QByteArray index =
      fuzz::readFile(QStringLiteral(ZENDRIK_FUZZ_DATA_DIR "/par2_block_scan/set.par2"));
  fuzz::check(!index.isEmpty(), "the set's index file is missing");
  fuzz::InputReader in(data, size);
  const QString name = QString::fromLatin1(Names[in.byte() % std::size(Names)]);
  const QString folder = fuzz::freshFolder(QStringLiteral("set"));
  fuzz::writeFile(folder + QStringLiteral("/set.par2"), index);
  TPar2 set;
  TPar2LoadResult loaded;
  set.LoadPar2File(folder + QStringLiteral("/set.par2"), loaded);
  fuzz::check(loaded.Success && set.Files.size() == 2, "the set does not load");

  const QString path = folder + QLatin1Char('/') + name;
  fuzz::writeFile(path, in.rest());
  const fuzz::FolderListing before = fuzz::listFolder(fuzz::scratchRoot());
  TPar2LoadResult r;
  try {
    set.ScanFile(path, r);
  } catch (const EStreamError &) {
    fuzz::fail("a readable file raised a read error");
  }
  fuzz::checkWrittenOnlyInside(fuzz::scratchRoot(), before, folder);
  qint32 found = 0;
  for (const Tfileinfo &file : set.Files) {
    fuzz::check(file.FoundCount >= 0 && file.FoundCount <= file.BlockCount,
                "more blocks found than the file has");
    found += file.FoundCount;
    if (file.Intact) {
      const QByteArray bytes = fuzz::readFile(folder + QLatin1Char('/') + file.Name);
      fuzz::check(bytes.size() == file.Length &&
                      QCryptographicHash::hash(bytes, QCryptographicHash::Md5) ==
                          QByteArray(reinterpret_cast<const char *>(file.MD5.data()), 16),
                  "a file called intact does not hold the set's bytes");
    }
  }
  fuzz::check(found == set.FoundBlocks && r.Added >= 0 && r.Added <= found,
              "the found blocks do not add up");
  return 0;
}
