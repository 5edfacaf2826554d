#pragma once

#include "engine/queue/QueueTreeNode.h"

#include <QByteArray>

#include <memory>
#include <vector>

// The collection files of the queue folder ("<id>.zdk"): one collection
// record followed by a record per file, raw little-endian values, strings as
// a signed 32-bit byte count and UTF-8 bytes. The version (of the queue
// index) decides the trailing fields: 2 adds the collection record's
// CompletionRecorded, 3 HasSmallPar2, 4 RefundEligible, 5 the file record's
// PostingFolder.
namespace QueueFile {

inline constexpr int CurrentVersion = 5;
// Larger files are refused unread.
inline constexpr qint64 MaxFileSize = qint64(1) << 30;

// The current version's bytes of a collection and its files. File states 3
// and 4 are written as 1.
QByteArray WriteCollection(const QueueTreeNode &collection);
// The same from copies of the records (a snapshot taken for a save on
// another thread).
QByteArray WriteCollection(const TQueueNodeData &collection,
                           const std::vector<TQueueNodeData> &files);

// Reads every record of a collection file into detached collection nodes
// (with their files). A file that ends inside a record, holds a length or
// count that does not fit in what is left of it, a value out of range or a
// file record before any collection is refused as a whole: false, and
// `collections` is left empty. Allocation stays proportional to `size`.
bool ReadCollections(const char *data, qint64 size, int version,
                     std::vector<std::unique_ptr<QueueTreeNode>> &collections);

// For a file that ReadCollections refused: the records before the first one
// that cannot be read, each collection with the files read whole (one
// without any is dropped). False when no collection with a file is left.
bool ReadCollectionsUpToDamage(const char *data, qint64 size, int version,
                               std::vector<std::unique_ptr<QueueTreeNode>> &collections);

} // namespace QueueFile
