// The block-header scan of RAR volumes (RAR4 and RAR5), over one file or a
// plain split of one archive into two pieces: whatever the headers say,
// the scan ends, and the entries it gives start in the bytes it was given
// (unless it says they were cut) with sizes that are no sizes below zero.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/archive/RarHeaderScan.h"

ZENDRIK_FUZZ_TARGET(rar_headers) {
  fuzz::InputReader in(data, size);
  const uint8_t split = in.byte();
  const QByteArray bytes = in.rest();
  const QString folder = fuzz::freshFolder(QStringLiteral("rar"));
  QStringList pieces{folder + QStringLiteral("/set.001")};
  const qsizetype cut = split == 0 ? bytes.size() : qMin<qsizetype>(bytes.size(), split * 16);
  fuzz::writeFile(pieces[0], bytes.left(cut));
  if (cut < bytes.size()) {
    pieces << folder + QStringLiteral("/set.002");
    fuzz::writeFile(pieces[1], bytes.mid(cut));
  }
  const RarHeaderScan scan = scanRarHeaders(pieces);
  fuzz::check(!scan.ok || scan.format == 4 || scan.format == 5, "a format that is none");
  for (const RarHeaderEntry &e : scan.entries) {
    fuzz::check(e.dataOffset >= -1 && (e.dataOffset <= bytes.size() || scan.truncated),
                "an entry's data starts outside a volume read whole");
    fuzz::check(e.packedSize >= 0, "a packed size below zero");
  }
  return 0;
}
