// libFuzzer target: the PAR2 packet reader and the set loaders. Any input
// must load (or be refused) without a crash, a hang or a wild allocation.
#include "postprocess/Par2PacketReader.h"
#include "postprocess/TPar2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("input.vol00+01.par2"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      std::abort();
    }
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  TPar2 set;
  TPar2LoadResult r;
  set.LoadPar2File(path, r);
  if (r.Success && (set.FoundBlocks != 0 || set.Files.size() != size_t(set.FileCount))) {
    std::abort();
  }
  set.LoadRecoveryVolume(path, r);
  if (set.RecoveryBlocks != qint32(set.KnownExponents.size())) {
    std::abort();
  }
  TPar2 sfv;
  sfv.LoadSfvFile(path);
  return 0;
}
