// The PAR2 packet reader as the PAR2 thread meets a ".par2" file: a new set
// from it, its recovery blocks as a further volume, and the same bytes as an
// SFV list. Any input loads or is refused without a crash, a hang or a wild
// allocation, and every name taken from it is a bare file name.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "foundation/Stream.h"
#include "postprocess/TPar2.h"

namespace {

void checkNames(const TPar2 &set) {
  for (const Tfileinfo &file : set.Files) {
    fuzz::check(!file.Name.contains(QLatin1Char('/')) && file.Name != QLatin1String("..") &&
                    file.Name != QLatin1String("."),
                "a set's file name is a path");
    fuzz::check(file.FoundCount >= 0 && file.FoundCount <= file.BlockCount &&
                    size_t(file.BlockCount) == file.BlockFound.size() &&
                    (set.IsSfv || size_t(file.BlockCount) == file.BlockMD5.size()),
                "a file's block counts disagree");
  }
}

} // namespace

ZENDRIK_FUZZ_TARGET(par2_packets) {
  const QString folder = fuzz::freshFolder(QStringLiteral("par2"));
  const QString path = folder + QStringLiteral("/input.vol00+01.par2");
  fuzz::writeFile(path, fuzz::bytes(data, size));
  const fuzz::FolderListing before = fuzz::listFolder(fuzz::scratchRoot());
  try {
    TPar2 set;
    TPar2LoadResult r;
    set.LoadPar2File(path, r);
    fuzz::check(!r.Success || (set.FoundBlocks == 0 && set.Files.size() == size_t(set.FileCount)),
                "a loaded set's counts disagree");
    checkNames(set);
    set.LoadRecoveryVolume(path, r);
    fuzz::check(set.RecoveryBlocks == qint32(set.KnownExponents.size()),
                "recovery blocks counted twice or lost");
    TPar2 sfv;
    sfv.LoadSfvFile(path);
    checkNames(sfv);
  } catch (const EStreamError &) {
    fuzz::fail("a readable file raised a read error");
  }
  // Loading reads; it writes nothing anywhere.
  fuzz::checkWrittenOnlyInside(fuzz::scratchRoot(), before, folder + QStringLiteral("/none"));
  return 0;
}
