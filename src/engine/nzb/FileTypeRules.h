#pragma once

#include "foundation/ImportSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// The two decisions that shape a freshly imported collection.

// The file-type rules for one file. Subject is the lower-cased subject
// without part counter, State the file's state, Size its expected bytes. A
// matching pause rule whose setting is on sets State to paused (2); nothing
// sets it back. True asks for the file to be moved to the front of its
// collection (small PAR2, NFO or SFV, as the settings say).
bool ApplyFileTypeRules(const QString &Subject, quint8 &State, qint64 Size,
                        const TImportSettings &settings);

// The archive-set order of a collection's files, from their lower-cased
// subjects in queue order: the new order as indices into Subjects. RAR sets
// (".partN.rar", ".NNN", ".rar" with ".rNN") are grouped by base name, each in
// ascending volume ending (".rar" before ".r00"); the largest set comes first,
// smaller ones after it, and files outside any set follow in their previous
// order.
QList<int> ArchiveSetOrder(const QStringList &Subjects);

// The archive set a lower-cased subject names: 0 ".partN.rar", 1 ".NNN",
// 2 ".rar"/".rNN", -1 none; Name receives the file name without the
// delimiters around it.
int ArchiveSetName(const QString &Subject, QString &Name);
