// libFuzzer target: any bytes through the NZB reader. Build with
// -DZENDRIK_FUZZ=ON and clang.
#include "engine/nzb/NzbReader.h"

#include <cstddef>
#include <cstdint>

// Refused input ends the run. For accepted input the reader's guarantees are checked: non-empty
// ids without spaces or line breaks, numbers and sizes from 0 to its limits, no line feed in group
// or subject. A trap makes libFuzzer report the input that broke one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TNzbDocument doc;
  if (!NzbReader::readData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), doc)) {
    return 0;
  }
  for (const TNzbFileEntry &file : doc.Files) {
    for (const TNzbSegment &segment : file.Segments) {
      if (segment.MessageId.isEmpty() || segment.MessageId.contains('\r') ||
          segment.MessageId.contains('\n') || segment.MessageId.contains(' ') ||
          segment.Number < 0 || segment.Number > NzbReader::MaxSegmentNumber ||
          segment.Bytes < 0 || segment.Bytes > NzbReader::MaxSegmentBytes) {
        __builtin_trap();
      }
    }
    if (file.Group.contains(QLatin1Char('\n')) || file.Subject.contains(QLatin1Char('\n'))) {
      __builtin_trap();
    }
  }
  return 0;
}
