// libFuzzer target: any bytes through the NZB reader and the collection
// preparation. Build with -DZENDRIK_FUZZ=ON and clang.
#include "engine/NzbCollectionBuilder.h"
#include "engine/NzbReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TNzbDocument doc;
  if (!NzbReader::readData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), doc)) {
    return 0;
  }
  TImportJobValues job;
  job.Name = QStringLiteral("fuzz");
  const TOptions options;
  const TPreparedImport prepared = NzbCollectionBuilder::prepare(doc, job, options);
  for (const auto &file : prepared.Files) {
    if (file->PartCount() > NzbCollectionBuilder::MaxSlotsFor(doc.SegmentCount) ||
        file->MessageIds.size() != file->PartCount()) {
      __builtin_trap();
    }
    for (const QByteArray &id : file->MessageIds) {
      if (id.contains('\r') || id.contains('\n') || id.contains(' ')) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
