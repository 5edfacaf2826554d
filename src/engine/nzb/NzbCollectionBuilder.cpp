#include "engine/nzb/NzbCollectionBuilder.h"

#include "engine/nzb/FileTypeRules.h"
#include "engine/nzb/NzbPostings.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "engine/queue/TDownlist.h"
#include "foundation/DateUtils.h"
#include "foundation/DisplayFormats.h"
#include "foundation/FileNames.h"
#include "foundation/SubjectUtils.h"
#include "foundation/TextUtils.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace {

// The first queued collection of that name, ignoring case.
QueueTreeNode *collectionNamed(const QueueModel &model, const QString &name) {
  for (int i = 0; i < model.collectionCount(); ++i) {
    QueueTreeNode *other = model.collection(i);
    if (other->Name.compare(name, Qt::CaseInsensitive) == 0) {
      return other;
    }
  }
  return nullptr;
}

// Drops the prepared files that `target` already holds (same key and name);
// returns how many went.
int dropHeldFiles(TPreparedImport &prepared, const QueueTreeNode *target) {
  QSet<quint32> held;
  for (int i = 0; i < target->childCount(); ++i) {
    held.insert(target->child(i)->ItemKey);
  }
  const auto isHeld = [&](const QueueTreeNode *file) {
    if (!held.contains(file->ItemKey) ||
        std::none_of(file->MessageIds.cbegin(), file->MessageIds.cend(),
                     [](const QByteArray &id) { return !id.isEmpty(); })) {
      return false; // a file without message ids takes no part in the test
    }
    for (int i = 0; i < target->childCount(); ++i) {
      const QueueTreeNode *own = target->child(i);
      if (own->ItemKey == file->ItemKey &&
          own->Name.compare(file->Name, Qt::CaseInsensitive) == 0) {
        return true;
      }
    }
    return false;
  };
  int dropped = 0;
  for (auto it = prepared.Files.begin(); it != prepared.Files.end();) {
    if (isHeld(it->get())) {
      prepared.FrontFiles.removeAll(it->get());
      it = prepared.Files.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

} // namespace

void NzbImportServices::RemoveImportedNzb(const QString &path) {
  QFile::remove(path);
}

TImportJobValues TImportJobValues::fromJob(const TNZBImportJob &job) {
  TImportJobValues v;
  v.Name = job.Name;
  v.NzbPath = NormalizePath(job.NzbPath);
  v.DownloadDir = job.DownloadDir;
  v.UnrarDir = job.UnrarDir;
  v.ExecuteCommand = job.ExecuteCommand;
  v.Unpack = job.Unpack;
  v.Password = job.Password;
  v.NoRefund = job.NoRefund;
  v.First = job.First;
  v.Paused = job.Paused;
  v.Play = job.Play;
  return v;
}

int NzbCollectionBuilder::MaxSlotsFor(qsizetype segments) {
  return int(std::min<qint64>(1000000, 1000 + 4 * qint64(segments)));
}

namespace {

// The most slots an entry gets: MaxSlotsFor the segments it keeps (one per
// number, within the limit and the part counter's total), found by dropping
// the numbers beyond until none is. Segments left out (no number, a number
// already taken or beyond) so count for nothing, and the NZB the program
// exports of the file, which holds only the segments kept, imports again to
// the same slots.
int slotLimit(const QList<TNzbSegment> &segments, int counterTotal) {
  std::vector<int> numbers;
  numbers.reserve(size_t(segments.size()));
  for (const TNzbSegment &segment : segments) {
    if (segment.Number >= 1) {
      numbers.push_back(segment.Number);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  qsizetype kept = qsizetype(numbers.size());
  for (;;) {
    const int limit = std::min(counterTotal, NzbCollectionBuilder::MaxSlotsFor(kept));
    const auto within =
        qsizetype(std::upper_bound(numbers.begin(), numbers.end(), limit) - numbers.begin());
    if (within == kept) {
      return limit;
    }
    kept = within;
  }
}

} // namespace

TPreparedImport NzbCollectionBuilder::prepare(const TNzbDocument &doc, TImportJobValues job,
                                              const TImportSettings &settings,
                                              const QDateTime &now) {
  TPreparedImport out;
  if (doc.HasPassword) {
    job.Password = doc.Password;
  }
  out.Job = job;
  out.LastGroup = doc.LastGroup;
  if (doc.Files.isEmpty()) {
    return out;
  }

  auto collection = QueueModel::NewCollection();
  collection->Dirty = true;
  collection->State = job.Paused ? CollectionPaused : CollectionActive;
  collection->Name = job.Name;
  collection->DownloadDir = job.DownloadDir;
  collection->UnrarDir = job.UnrarDir;
  collection->Unpack = job.Unpack;
  collection->Password = job.Password;
  collection->RefundEligible = job.Password.isEmpty() && !job.NoRefund;
  collection->ExecuteCommand =
      job.ExecuteCommand.isEmpty() ? settings.DefaultExecuteCommand : job.ExecuteCommand;
  out.Collection = std::move(collection);

  NzbPostings postings;
  out.Files.reserve(size_t(doc.Files.size()));
  for (const TNzbFileEntry &entry : doc.Files) {
    ++out.FileEntries;
    QString name = entry.Subject;
    int part = 1;
    int total = 1;
    const bool hasCounter = ExtractPartCounter(name, part, total);
    if (name.trimmed().isEmpty()) {
      // Nothing to name it by (and every such entry would be the same file):
      // its segments count as missing.
      out.SlotSum += std::max<qsizetype>(1, entry.Segments.size());
      out.LogLines.append(
          QStringLiteral("File entry %1 left out: it has no subject").arg(out.FileEntries));
      continue;
    }
    auto file = QueueModel::NewFile();
    file->Name = name;
    if (const auto date = UnixStrToLocalDateTime(entry.DateText)) {
      file->PostDate = DateTimeToTDateTime(*date);
    } else {
      out.LogLines.append(
          QStringLiteral("Exception '%1' is not a valid date").arg(entry.DateText.left(40)));
    }
    file->AgeText = FormatAge(TDateTimeToDateTime(file->PostDate), now);
    file->Poster = entry.Poster;
    file->Groups = entry.Group;
    file->State = FileQueued;

    const int maxSlots =
        slotLimit(entry.Segments, hasCounter ? total : std::numeric_limits<int>::max());
    int slotCount = hasCounter ? maxSlots : 0;
    if (hasCounter && total > maxSlots) {
      out.LogLines.append(QStringLiteral("Part counter of \"%1\" limited to %2 slots")
                              .arg(ShortenLongWords(name))
                              .arg(maxSlots));
    }
    file->ResizeParts(slotCount);
    qint64 byteSum = 0;
    for (const TNzbSegment &segment : entry.Segments) {
      const int n = segment.Number;
      if (n < 1 || n > maxSlots) {
        continue;
      }
      if (n > slotCount) {
        if (hasCounter) {
          continue;
        }
        slotCount = n;
        file->ResizeParts(slotCount);
      }
      if (file->PartStates.at(n - 1) != PartGivenUp) {
        continue; // the first segment of a number wins
      }
      // A segment without a size counts one byte, in the part and in the
      // file alike, so the queue's remaining bytes end at zero.
      const qint64 partSize = segment.Bytes > 0 ? segment.Bytes : 1;
      ++file->AvailableParts;
      byteSum += partSize;
      file->MessageIds[n - 1] = segment.MessageId;
      file->PartStates[n - 1] = PartWaiting;
      file->PartSizes[n - 1] = partSize;
    }

    if (file->AvailableParts == 0) {
      // Nothing of it can be fetched; in the queue it would wait for ever.
      out.SlotSum += std::max(1, slotCount);
      out.LogLines.append(QStringLiteral("File entry %1 left out: it has no usable segment (%2)")
                              .arg(out.FileEntries)
                              .arg(ShortenLongWords(name)));
      continue;
    }
    // The key counts the slots the file has: the counter's total, fewer
    // where the counter claims more parts than the entry can bear, and the
    // segments' numbers where the subject has no counter. The NZB the
    // program exports writes that count as the file's counter, so the file
    // imports again under the same key (the same duplicates, the same
    // download history).
    file->ItemKey = TDownlist::ItemKey(name.toLower() + QString::number(slotCount));
    file->Incomplete = file->AvailableParts < slotCount;
    file->PartsText =
        QString::number(file->AvailableParts) + QLatin1Char('/') + QString::number(slotCount);
    out.AvailableSum += file->AvailableParts;
    out.SlotSum += slotCount;
    file->Remaining = byteSum;
    const QString lower = file->Name.toLower();
    if (lower.contains(QLatin1String(".par2")) && !lower.contains(QLatin1String(".vol"))) {
      out.SmallPar2Seen = true;
    }
    const bool front = ApplyFileTypeRules(lower, file->State, byteSum, settings);
    file->SizeText = FormatByteSize(0, 0, file->Remaining);

    const bool hasId = std::any_of(file->MessageIds.cbegin(), file->MessageIds.cend(),
                                   [](const QByteArray &id) { return !id.isEmpty(); });
    if (hasId) {
      int posting = 0;
      if (!postings.place(file->ItemKey, file->MessageIds, &posting)) {
        ++out.Duplicates;
        continue;
      }
      file->PostingFolder = NzbPostings::folderOf(posting);
    }
    if (front) {
      out.FrontFiles.append(file.get());
    }
    out.Files.push_back(std::move(file));
  }

  if (out.Files.empty()) {
    out.Collection.reset(); // no usable file: no collection
    return out;
  }
  if (postings.count() > 1) {
    out.NoteLines.append(
        QStringLiteral("%1 postings share file names: each after the first is "
                       "kept in its own folder, \"%2\" to \"%3\"")
            .arg(postings.count())
            .arg(NzbPostings::folderOf(1), NzbPostings::folderOf(postings.count() - 1)));
  }
  if (settings.SortNZBWhileImporting) {
    std::stable_sort(out.Files.begin(), out.Files.end(), [](const auto &a, const auto &b) {
      return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
  }
  if (settings.SortRARsWhileImporting) {
    QStringList subjects;
    subjects.reserve(qsizetype(out.Files.size()));
    for (const auto &f : out.Files) {
      subjects.append(f->Name.toLower());
    }
    const QList<int> order = ArchiveSetOrder(subjects);
    std::vector<std::unique_ptr<QueueTreeNode>> sorted;
    sorted.reserve(out.Files.size());
    for (const int i : order) {
      sorted.push_back(std::move(out.Files[size_t(i)]));
    }
    out.Files = std::move(sorted);
  }
  return out;
}

TImportOutcome NzbCollectionBuilder::commit(QueueModel &model, TPreparedImport &prepared,
                                            const TImportSettings &settings,
                                            NzbImportServices *services) {
  TImportOutcome outcome;
  const TImportJobValues &job = prepared.Job;
  if (!prepared.Collection) {
    // Not imported: the NZB stays where it is, whatever the disposal says.
    outcome.LogLine = job.NzbPath + QStringLiteral(": no file entry can be downloaded");
    return outcome;
  }
  QueueTreeNode *mergeTarget =
      settings.MergeNZB ? collectionNamed(model, prepared.Collection->Name) : nullptr;
  // The same NZB added again merges into its collection: files it already
  // holds are duplicates, never doubled.
  const int dupes = prepared.Duplicates + (mergeTarget ? dropHeldFiles(prepared, mergeTarget) : 0);
  // Only the files that went into the queue count, never those left out.
  outcome.LogLine = job.NzbPath + QStringLiteral(" imported - ") +
                    QString::number(prepared.Files.size()) + QStringLiteral(" files");
  if (dupes > 0) {
    outcome.LogLine += QLatin1Char('/') + QString::number(dupes) + QStringLiteral(" dupes");
  }

  QueueTreeNode *collection = nullptr;
  model.BeginUpdate();
  try {
    const bool first = job.First || settings.AddNZBToTop;
    collection =
        model.InsertCollection(std::move(prepared.Collection), first ? 0 : -1, job.NzbPath);
    qint64 remaining = 0;
    for (auto &file : prepared.Files) {
      if (settings.DownloadHistoryDays > 0 && model.HistoryIndex.Exists(file->ItemKey)) {
        file->DownloadedBefore = true;
        if (settings.ImportAlreadyDownloadedAsPaused) {
          file->State = FilePaused;
        }
      }
      if (TXPATResultData *row = model.XPATIndex.Find(file->ItemKey)) {
        file->XPATNode = row;
      }
      if (file->State == FileQueued) {
        remaining += file->Remaining;
      }
      QueueTreeNode *added = model.AppendFile(collection, std::move(file));
      if (added->XPATNode && model.services()) {
        model.services()->UpdateXPATNodeStatus(added, added->XPATNode, true, false, false);
      }
    }
    collection->Remaining = remaining;
    collection->Size = remaining;
    collection->HasSmallPar2 = prepared.SmallPar2Seen;
    const QString group = SafeFileName(prepared.LastGroup.toLower());
    const QString mark = QStringLiteral("$GROUP");
    if (const qsizetype at = collection->DownloadDir.indexOf(mark); at >= 0) {
      collection->DownloadDir.replace(at, mark.size(), group);
    }
    if (const qsizetype at = collection->UnrarDir.indexOf(mark); at >= 0) {
      collection->UnrarDir.replace(at, mark.size(), group);
    }
    model.RecomputeCollection(collection);

    QueueTreeNode *target = mergeTarget ? mergeTarget : collection;
    if (target != collection) {
      model.MergeCollections(target, collection);
      collection = nullptr;
      target->Dirty = true;
      outcome.Merged = true;
    }
    model.UpdateCollectionSummary(target);
    for (QueueTreeNode *file : std::as_const(prepared.FrontFiles)) {
      model.MoveToTop({file});
    }
    outcome.Collection = target;

    if (collection) {
      const auto pauseWith = [&](TImportWarning kind, const QString &text) {
        const bool wasPaused = collection->State == CollectionPaused;
        if (kind != TImportWarning::PathTooLong) {
          collection->RefundEligible = false;
          collection->Dirty = true;
        }
        if (services) {
          services->ShowImportWarning(kind, text, wasPaused, collection);
        }
        model.PauseResumeCollection(collection, false, true);
        if (services) {
          services->Updatequeuesizepanel();
        }
      };
      if (collection->DownloadDir.size() > settings.Max_Path_Length) {
        pauseWith(TImportWarning::PathTooLong,
                  ImportWarningText(TImportWarning::PathTooLong, collection->Name));
      }
      // A file whose date could not be read (0) does not make the
      // collection ancient.
      double oldest = 0;
      for (int i = 0; i < collection->childCount(); ++i) {
        const double d = collection->child(i)->PostDate;
        if (d != 0 && (oldest == 0 || d < oldest)) {
          oldest = d;
        }
      }
      if (oldest != 0 && std::floor((NowAsTDateTime(model.clock()) - oldest) * 24.0) > 28800) {
        pauseWith(TImportWarning::TooOld,
                  ImportWarningText(TImportWarning::TooOld, ShortenLongWords(collection->Name)));
      }
      if (!prepared.SmallPar2Seen) {
        pauseWith(TImportWarning::NoPar2,
                  ImportWarningText(TImportWarning::NoPar2, ShortenLongWords(collection->Name)));
      }
      const qint64 a = prepared.AvailableSum;
      const qint64 t = prepared.SlotSum;
      if (a < t && (!prepared.SmallPar2Seen || double(a) / double(t) < 0.9)) {
        pauseWith(
            TImportWarning::Incomplete,
            ImportWarningText(TImportWarning::Incomplete, ShortenLongWords(collection->Name)));
      }
      if (job.Play && services) {
        services->StartNZBPlay(collection);
      }
    }
    if (services) {
      services->Updatequeuesizepanel();
    }
    model.EndUpdate();
  } catch (const std::exception &e) {
    if (collection) {
      model.RemoveNode(collection);
    }
    model.EndUpdate();
    outcome = TImportOutcome();
    outcome.LogLine = QStringLiteral("Exception ") + QString::fromLocal8Bit(e.what());
    return outcome;
  }
  outcome.Imported = true;
  return outcome;
}
