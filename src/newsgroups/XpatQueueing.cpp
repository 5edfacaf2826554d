/*
 * Turns selected XPAT result rows into one queue collection with a file per row. The collection
 * goes into the queue first; its files are built detached, sorted if the options ask for it,
 * appended, and only then totalled. Last, the collection is merged into another of the same name
 * or stays on its own. The tag decides about pausing, placement and the special handling of "Open"
 * and "View header". The queue changes run between BeginUpdate and EndUpdate, and each file and
 * its row stay linked through XPATNode.
 */
#include "newsgroups/XpatQueueing.h"

#include "engine/nzb/FileTypeRules.h"
#include "engine/nzb/NzbCollectionBuilder.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "foundation/DateUtils.h"
#include "foundation/DisplayFormats.h"
#include "foundation/FileNames.h"
#include "foundation/ImportSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "newsgroups/XpatResultModel.h"

#include <algorithm>

namespace XpatQueueing {

namespace {

const QString OpenName = QStringLiteral("Open");

// The name alone is not enough: a collection called "Open" that was queued without the Open tag
// does not count.
bool isOpenCollection(const QueueTreeNode *c) {
  return c->OpenAfterDecode && c->Name == OpenName;
}

// For these two tags the file type rules and the pausing of already downloaded files are skipped,
// and merging by name happens whatever MergeNZB says.
bool opensOrPeeks(Tag tag) {
  return tag == Tag::Open || tag == Tag::ViewHeader;
}

} // namespace

// Unpack, UnrarDir and Password keep their defaults, so nothing queued this way asks for
// unpacking.
Target OpenTarget(const TOptions &options) {
  Target t;
  t.Name = OpenName;
  t.DownloadDir = options.DownloadDir;
  return t;
}

// The rows must belong to the results model and outlive their link, since the files keep raw
// pointers to them. An empty selection returns an outcome with a null Collection and leaves the
// queue untouched.
Outcome AddXPATSelectionToQueue(QueueModel &queue, XpatResultModel &results,
                                const QList<TXPATResultData *> &rows, Tag tag, const Target &target,
                                const TOptions &options, NzbImportServices *services) {
  Outcome outcome;
  if (rows.isEmpty()) {
    return outcome;
  }
  const bool paused = tag == Tag::AddPaused || tag == Tag::AddFirstPaused;
  const bool first = tag == Tag::AddFirst || tag == Tag::AddFirstPaused || options.AddNZBToTop;

  auto node = QueueModel::NewCollection();
  node->Name = SafeFilePath(target.Name);
  node->Dirty = true;
  node->OpenAfterDecode = tag == Tag::Open;
  node->Unpack = target.Unpack;
  node->ExecuteCommand = options.DefaultExecuteCommand;
  node->Password = target.Password;
  node->RefundEligible = false;
  node->State = paused ? CollectionPaused : CollectionActive;
  // A folder naming the group gets the group of the first row.
  const QString group = SafeFileName(rows.first()->Group.toLower());
  node->DownloadDir = QString(target.DownloadDir).replace(GroupPlaceholder, group);
  node->UnrarDir = QString(target.UnrarDir).replace(GroupPlaceholder, group);

  // The row stays -1 unless a place at the front is asked for. An Open collection at index 0 keeps
  // its place, so the new one gets row 1; otherwise it gets row 0.
  int row = -1;
  if (first) {
    row = queue.collectionCount() > 0 && isOpenCollection(queue.collection(0)) ? 1 : 0;
  }

  queue.BeginUpdate();
  QueueTreeNode *collection = queue.InsertCollection(std::move(node), row, target.Name);
  // Built detached, then appended in their final order.
  std::vector<std::unique_ptr<QueueTreeNode>> files;
  // Raw pointers to files the rules want in front. They survive the sorting below, which moves the
  // unique_ptrs and not the nodes.
  QList<QueueTreeNode *> front;
  bool smallPar2 = false;
  const TImportSettings importSettings = TImportSettings::fromOptions(options);
  const QDateTime now = queue.clock().now();
  for (TXPATResultData *r : rows) {
    auto file = QueueModel::NewFile();
    file->OpenAfterDecode = tag == Tag::Open;
    file->HeadOnly = tag == Tag::ViewHeader;
    file->Name = r->Subject;
    file->State = FileQueued;
    file->Remaining = r->Bytes;
    file->SizeText = r->SizeText;
    const QString lower = r->Subject.toLower();
    // "x.par2" sets the flag, "x.vol0+1.par2" does not.
    if (lower.contains(QLatin1String(".par2")) && !lower.contains(QLatin1String(".vol"))) {
      smallPar2 = true;
    }
    if (!opensOrPeeks(tag) &&
        ApplyFileTypeRules(lower, file->State, file->Remaining, importSettings)) {
      front.append(file.get());
    }
    file->Incomplete = r->Incomplete;
    file->PartsText = r->FoundText;
    file->PostDate = r->PostDate;
    file->AgeText = r->PostDate != 0 ? FormatAge(TDateTimeToDateTime(r->PostDate), now) : QString();
    file->Groups = r->Group;
    file->Poster = r->Poster;
    file->Percent = 0;
    file->AvailableParts = r->FoundCount;
    file->ItemKey = r->ItemKey;
    file->DownloadedBefore = r->DownloadedBefore;
    // Comes after the file type rules, so the pause for an already downloaded file has the last
    // word on the state.
    if (file->DownloadedBefore && options.ImportAlreadyDownloadedAsPaused && !opensOrPeeks(tag)) {
      file->State = FilePaused;
    }
    const int slotCount = int(r->MessageIds.size());
    file->ResizeParts(slotCount);
    // A missing part keeps its slot so that indexes still match part numbers. With part 2 of 3 not
    // found, the states are PartWaiting, PartGivenUp, PartWaiting, and the middle size is 1.
    for (int i = 0; i < slotCount; ++i) {
      file->MessageIds[i] = r->MessageIds.at(i);
      file->PartStates[i] = r->HaveFlags.value(i) ? PartWaiting : PartGivenUp;
      file->PartSizes[i] = r->PartSizes.value(i, 1);
    }
    file->XPATNode = r;
    files.push_back(std::move(file));
  }
  // The stable sort keeps files of equal name in the order of the selection.
  if (options.SortNZBWhileImporting) {
    std::stable_sort(files.begin(), files.end(), [](const auto &a, const auto &b) {
      return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
  }
  if (options.SortRARsWhileImporting) {
    QStringList subjects;
    for (const auto &f : files) {
      subjects.append(f->Name.toLower());
    }
    std::vector<std::unique_ptr<QueueTreeNode>> sorted;
    // Each index must come back exactly once: the file is moved out of its old slot, so a skipped
    // index would lose a file and a repeated one would add a null.
    for (const int i : ArchiveSetOrder(subjects)) {
      sorted.push_back(std::move(files[size_t(i)]));
    }
    files = std::move(sorted);
  }
  qint64 remaining = 0;
  for (auto &f : files) {
    // Only files still in state FileQueued count towards the collection's size; paused ones are
    // appended but not added.
    if (f->State == FileQueued) {
      remaining += f->Remaining;
    }
    // Read before the move, after which f is empty. The link is also what finds the row again, as
    // sorting may have changed the order.
    TXPATResultData *r = f->XPATNode;
    QueueTreeNode *added = queue.AppendFile(collection, std::move(f));
    results.UpdateXPATNodeStatus(added, r, true, false, false);
  }
  collection->Remaining = remaining;
  collection->Size = remaining;
  collection->SizeText = FormatByteSize(0, 0, remaining);
  collection->HasSmallPar2 = smallPar2;
  queue.RecomputeCollection(collection);
  for (QueueTreeNode *file : std::as_const(front)) {
    queue.MoveToTop({file});
  }

  // The new collection is already in the queue and must be left out of the search. The first other
  // one with the same name, ignoring case, wins.
  QueueTreeNode *mergeTarget = nullptr;
  if (options.MergeNZB || opensOrPeeks(tag)) {
    for (int i = 0; i < queue.collectionCount(); ++i) {
      QueueTreeNode *other = queue.collection(i);
      if (other != collection && other->Name.compare(collection->Name, Qt::CaseInsensitive) == 0) {
        mergeTarget = other;
        break;
      }
    }
  }
  if (mergeTarget) {
    queue.MergeCollections(mergeTarget, collection);
    mergeTarget->Dirty = true;
    queue.UpdateCollectionSummary(mergeTarget);
    outcome.Collection = mergeTarget;
    outcome.Merged = true;
  } else {
    queue.UpdateCollectionSummary(collection);
    // Puts a fresh Open collection at index 0, where the placement check for later front
    // insertions looks for it.
    if (opensOrPeeks(tag) && queue.collectionCount() > 1 && queue.collection(0) != collection) {
      queue.MoveToTop({collection});
    }
    outcome.Collection = collection;
    // Measured with the group name already filled in. The collection stays in the queue, paused; a
    // merged one is not checked here.
    if (collection->DownloadDir.size() > options.Max_Path_Length) {
      outcome.PathWarning = ImportWarningText(TImportWarning::PathTooLong, collection->Name);
      queue.PauseResumeCollection(collection, false, true);
    }
  }
  if (services) {
    services->Updatequeuesizepanel();
  }
  queue.EndUpdate();
  return outcome;
}

} // namespace XpatQueueing
