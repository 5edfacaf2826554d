/*
 * Turns selected queue nodes or ready-made entries into NZB files through NzbWriter::writeFile.
 * The selection commands first pass the selection through inQueueOrder, and the first node of that
 * order decides whether files or collections are exported. File nodes become entries through
 * EntryForFile, which also rewrites the ids stored in the node, so an export does change the
 * queue's records.
 */
#include "engine/nzb/NzbExport.h"

#include "engine/queue/QueueTime.h"
#include "engine/queue/QueueTreeNode.h"
#include "foundation/FileNames.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

// Drops null pointers and repeats, then sorts by a pair of rows: a node with a parent gets (parent
// row, own row), one without gets (own row, -1). Collection 2 is thus (2, -1) and its first file
// (2, 0), which puts a collection right before its own files and after everything of collection 1.
QList<QueueTreeNode *> inQueueOrder(const QList<QueueTreeNode *> &selection) {
  QList<QueueTreeNode *> nodes;
  for (QueueTreeNode *n : selection) {
    if (n && !nodes.contains(n)) {
      nodes.append(n);
    }
  }
  const auto key = [](const QueueTreeNode *n) {
    return n->parent() ? std::pair(n->parent()->row(), n->row()) : std::pair(n->row(), -1);
  };
  std::stable_sort(nodes.begin(), nodes.end(),
                   [&](const QueueTreeNode *a, const QueueTreeNode *b) { return key(a) < key(b); });
  return nodes;
}

QList<TNzbExportEntry> entriesOfCollection(QueueTreeNode *collection) {
  QList<TNzbExportEntry> entries;
  for (int i = 0; i < collection->childCount(); ++i) {
    entries.append(NzbExport::EntryForFile(collection->child(i)));
  }
  return entries;
}

} // namespace

namespace NzbExport {

TNzbExportEntry EntryForFile(QueueTreeNode *file) {
  TNzbExportEntry entry;
  for (QByteArray &id : file->MessageIds) {
    NzbWriter::stripBrackets(id);
  }
  entry.Poster = file->Poster;
  // A date of 0 is passed on as 0 instead of being converted like a real day.
  entry.PostDateUnix =
      file->PostDate == 0 ? 0 : TDateTimeToDateTime(file->PostDate).toSecsSinceEpoch();
  entry.Subject = file->Name;
  entry.Group = file->Groups;
  entry.MessageIds = file->MessageIds;
  entry.PartSizes = file->PartSizes;
  return entry;
}

QString WithNzbEnding(const QString &fileName) {
  return fileName.endsWith(QLatin1String(".nzb"), Qt::CaseInsensitive)
             ? fileName
             : fileName + QStringLiteral(".nzb");
}

QueueTreeNode *ProposedCollection(const QList<QueueTreeNode *> &selection) {
  const QList<QueueTreeNode *> nodes = inQueueOrder(selection);
  if (nodes.isEmpty()) {
    return nullptr;
  }
  return nodes.first()->isCollection() ? nodes.first() : nodes.first()->parent();
}

bool ExportSelection(const QList<QueueTreeNode *> &selection, const QString &path, QString *error) {
  const QList<QueueTreeNode *> nodes = inQueueOrder(selection);
  if (nodes.isEmpty()) {
    return false;
  }
  QList<TNzbExportEntry> entries;
  const bool files = nodes.first()->isFile();
  // Nodes of the other kind are skipped. With a file of collection 0 and the whole of collection 1
  // selected, the file sorts first, so only the file is exported.
  for (QueueTreeNode *node : nodes) {
    if (files && node->isFile()) {
      entries.append(EntryForFile(node));
    } else if (!files && node->isCollection()) {
      entries.append(entriesOfCollection(node));
    }
  }
  return NzbWriter::writeFile(path, entries, error);
}

QStringList ExportCollections(const QList<QueueTreeNode *> &selection, const QString &folder,
                              QString *error) {
  const QList<QueueTreeNode *> nodes = inQueueOrder(selection);
  QStringList written;
  if (nodes.isEmpty() || !nodes.first()->isCollection()) {
    return written;
  }
  QSet<QString> used;
  for (QueueTreeNode *collection : nodes) {
    if (!collection->isCollection()) {
      continue;
    }
    QString name = SafeFileName(collection->Name);
    if (name.isEmpty()) {
      name = QStringLiteral("collection");
    }
    QString path = QDir(folder).filePath(name + QStringLiteral(".nzb"));
    // Paths are compared in lower case, so that names differing only in case cannot overwrite each
    // other on a file system that ignores it: "Show" and "show" become Show.nzb and show.1.nzb.
    for (int n = 1; used.contains(path.toLower()); ++n) {
      path = QDir(folder).filePath(name + QLatin1Char('.') + QString::number(n) +
                                   QStringLiteral(".nzb"));
    }
    used.insert(path.toLower());
    if (!NzbWriter::writeFile(path, entriesOfCollection(collection), error)) {
      // Files written before the failure stay in the returned list.
      break;
    }
    written.append(path);
  }
  return written;
}

bool ExportEntries(QList<TNzbExportEntry> &entries, const QString &path, QString *error) {
  if (entries.isEmpty()) {
    return false;
  }
  for (TNzbExportEntry &entry : entries) {
    for (QByteArray &id : entry.MessageIds) {
      NzbWriter::stripBrackets(id);
    }
  }
  return NzbWriter::writeFile(path, entries, error);
}

} // namespace NzbExport
