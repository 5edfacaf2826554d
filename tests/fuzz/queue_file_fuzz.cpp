// libFuzzer target: the reader of the queue's collection files. Whatever it
// accepts must write back and read again to the same bytes.
#include "engine/queue/QueueFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (int version = 1; version <= QueueFile::CurrentVersion; ++version) {
    std::vector<std::unique_ptr<QueueTreeNode>> read;
    if (!QueueFile::ReadCollections(reinterpret_cast<const char *>(data), qint64(size), version,
                                    read) ||
        version != QueueFile::CurrentVersion) {
      continue;
    }
    for (const auto &coll : read) {
      const QByteArray bytes = QueueFile::WriteCollection(*coll);
      std::vector<std::unique_ptr<QueueTreeNode>> again;
      if (!QueueFile::ReadCollections(bytes.constData(), bytes.size(), version, again) ||
          again.size() != 1 || QueueFile::WriteCollection(*again[0]) != bytes) {
        std::abort();
      }
    }
  }
  return 0;
}
