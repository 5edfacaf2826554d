// libFuzzer target: the reader of the post-processing state file. Whatever
// it accepts writes back to bytes that read and write again unchanged.
#include "postprocess/Par2StateFile.h"
#include "postprocess/TPar2.h"

#include <cstdint>
#include <cstdlib>

static std::vector<const TPar2 *> view(const std::vector<std::unique_ptr<TPar2>> &sets) {
  std::vector<const TPar2 *> out;
  for (const auto &s : sets) {
    out.push_back(s.get());
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::unique_ptr<TPar2>> read;
  ReadPar2InfoBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)),
                    read);
  const QByteArray once = WritePar2InfoBytes(view(read));
  std::vector<std::unique_ptr<TPar2>> again;
  if (!ReadPar2InfoBytes(once, again) || again.size() != read.size() ||
      WritePar2InfoBytes(view(again)) != once) {
    std::abort();
  }
  return 0;
}
