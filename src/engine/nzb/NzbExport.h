#pragma once

#include "engine/nzb/NzbWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

class QueueTreeNode;

// The logic of the three NZB export commands; the windows ask for the file
// or folder and call these. Message ids written without their enclosing
// angle brackets are stored back without them. Passwords are never written.
namespace NzbExport {

// The entry of a queued file (its brackets stripped in the record too).
TNzbExportEntry EntryForFile(QueueTreeNode *file);

// The file name typed in the save dialog with ".nzb" appended unless it ends
// in it (any case).
QString WithNzbEnding(const QString &fileName);

// The collection whose name the save dialog proposes: the first selected
// row's collection; null when nothing is selected.
QueueTreeNode *ProposedCollection(const QList<QueueTreeNode *> &selection);

// Export the selection to one NZB: when the first selected row (in queue
// order) is a file, every selected file; otherwise every file of every
// selected collection.
bool ExportSelection(const QList<QueueTreeNode *> &selection, const QString &path,
                     QString *error = nullptr);

// Export each selected collection to folder/<name>.nzb (a file there from
// before is replaced; two collections of one name in the same export get
// numbered names). Nothing unless the first selected row is a collection.
// Returns the files written; stops at the first failure.
QStringList ExportCollections(const QList<QueueTreeNode *> &selection, const QString &folder,
                              QString *error = nullptr);

// Export XPAT result rows, given as entries (their ids stripped in place).
bool ExportEntries(QList<TNzbExportEntry> &entries, const QString &path, QString *error = nullptr);

} // namespace NzbExport
