#pragma once

#include "engine/queue/QueueModel.h"

#include <QString>

// Builders of small queues for the queue tests.
namespace queuetest {

// A file of `parts` slots of `partSize` bytes each, all waiting.
inline std::unique_ptr<QueueTreeNode> makeFile(const QString &name, int parts,
                                               qint64 partSize = 1000, quint8 state = FileQueued) {
  auto file = QueueModel::NewFile();
  file->Name = name;
  file->State = state;
  file->ItemKey = TDownlist::ItemKey(name.toLower() + QString::number(parts));
  file->ResizeParts(parts);
  for (int i = 0; i < parts; ++i) {
    file->MessageIds[i] = QByteArray("part") + QByteArray::number(i) + "@" + name.toUtf8();
    file->PartStates[i] = PartWaiting;
    file->PartSizes[i] = partSize;
  }
  file->Remaining = parts * partSize;
  file->AvailableParts = parts;
  file->PartsText = QString::number(parts) + QLatin1Char('/') + QString::number(parts);
  file->PostDate = 45000.5;
  file->Groups = QStringLiteral("alt.binaries.test");
  file->Poster = QStringLiteral("poster@example.invalid");
  return file;
}

// Adds a collection of `files` files to the model, counted as an import does.
inline QueueTreeNode *addCollection(QueueModel &model, const QString &name, int files, int parts,
                                    qint64 partSize = 1000, quint8 state = CollectionActive) {
  auto coll = QueueModel::NewCollection();
  coll->Name = name;
  coll->State = state;
  coll->DownloadDir = QStringLiteral("/downloads/") + name + QLatin1Char('/');
  QueueTreeNode *c = model.InsertCollection(std::move(coll), -1, QStringLiteral("/nzb/") + name);
  for (int i = 0; i < files; ++i) {
    QueueTreeNode *f = model.AppendFile(
        c, makeFile(name + QStringLiteral(" file") + QString::number(i), parts, partSize));
    c->Remaining += f->Remaining;
  }
  c->Size = c->Remaining;
  model.RecomputeCollection(c);
  model.UpdateCollectionSummary(c);
  return c;
}

} // namespace queuetest
