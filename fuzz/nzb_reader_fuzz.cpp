// The NZB reader as the import calls it (a file, plain or gzip), and the
// files the import makes of it: what it yields is bounded and clean, and the
// NZB the program exports of those files imports again to the same files,
// under the same keys.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "engine/nzb/NzbCollectionBuilder.h"
#include "engine/nzb/NzbExport.h"
#include "engine/nzb/NzbReader.h"
#include "engine/nzb/NzbWriter.h"

namespace {

void checkClean(const TNzbDocument &doc) {
  for (const TNzbFileEntry &file : doc.Files) {
    for (const TNzbSegment &segment : file.Segments) {
      const QByteArray &id = segment.MessageId;
      fuzz::check(!id.isEmpty() && !id.contains('\r') && !id.contains('\n') && !id.contains(' ') &&
                      !id.contains('\0') && id.size() <= NzbReader::MaxIdBytes,
                  "a message id the news command cannot carry");
      fuzz::check(segment.Number >= 0 && segment.Number <= NzbReader::MaxSegmentNumber &&
                      segment.Bytes >= 0 && segment.Bytes <= NzbReader::MaxSegmentBytes,
                  "a segment number or size out of bounds");
    }
    fuzz::check(!file.Group.contains(QLatin1Char('\n')) && !file.Group.contains(QLatin1Char(' ')) &&
                    file.Group.size() <= NzbReader::MaxGroupBytes,
                "a group name that is no group name");
    fuzz::check(!file.Subject.contains(QLatin1Char('\n')) &&
                    file.Subject.size() <= NzbReader::MaxSubjectBytes &&
                    file.Poster.size() <= NzbReader::MaxPosterBytes,
                "a subject or poster unbounded");
  }
}

TPreparedImport import(const TNzbDocument &doc) {
  TImportJobValues job;
  job.Name = QStringLiteral("fuzz");
  return NzbCollectionBuilder::prepare(doc, job, TImportSettings{},
                                       QDateTime::fromSecsSinceEpoch(1700000000));
}

// The NZB the queue's export writes for these files.
QByteArray exported(const TPreparedImport &prepared) {
  QList<TNzbExportEntry> entries;
  for (const auto &file : prepared.Files) {
    entries.append(NzbExport::EntryForFile(file.get()));
  }
  return NzbWriter::write(entries);
}

// Ids that are not UTF-8 (from a document that claims to be) come back from
// an ISO-8859-1 document as the UTF-8 of their bytes, unless only the bytes
// themselves fit a news command.
bool sameIds(const QList<QByteArray> &a, const QList<QByteArray> &b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && QString::fromUtf8(a[i]).toUtf8() == a[i]) {
      return false;
    }
  }
  return true;
}

bool sameFiles(const TPreparedImport &a, const TPreparedImport &b) {
  if (a.Files.size() != b.Files.size()) {
    return false;
  }
  for (size_t i = 0; i < a.Files.size(); ++i) {
    const QueueTreeNode &x = *a.Files[i];
    const QueueTreeNode &y = *b.Files[i];
    // A file without a date is exported with date="0", which reads as 1970.
    if (x.Name != y.Name || x.ItemKey != y.ItemKey || x.Poster != y.Poster || x.Groups != y.Groups ||
        (x.PostDate != 0 && x.PostDate != y.PostDate) || !sameIds(x.MessageIds, y.MessageIds) ||
        x.PartSizes != y.PartSizes) {
      return false;
    }
  }
  return true;
}

} // namespace

ZENDRIK_FUZZ_TARGET(nzb_reader) {
  const QString path = fuzz::scratchRoot() + QStringLiteral("/input.nzb");
  fuzz::writeFile(path, fuzz::bytes(data, size));
  TNzbDocument doc;
  QString error;
  if (!NzbReader::readFile(path, doc, &error)) {
    fuzz::check(doc.Files.isEmpty() && !error.isEmpty(), "a refused NZB left entries or no reason");
    return 0;
  }
  checkClean(doc);
  const TPreparedImport first = import(doc);
  const QByteArray once = exported(first);
  TNzbDocument again;
  fuzz::check(NzbReader::readData(once, again), "an NZB we exported does not read");
  checkClean(again);
  const TPreparedImport second = import(again);
  fuzz::check(sameFiles(first, second), "an NZB we exported imports to other files");
  return 0;
}
