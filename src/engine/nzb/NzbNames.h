#pragma once

#include "foundation/ImportSettings.h"

#include <QString>

// Names of collections made from NZB file names.

// The name clean-up of an NZB file name: with NewzbinMsgIdDelete a leading
// "msgid_<digits>_" or "<digits>_" goes, with UnderscoreReplace every "_"
// becomes a blank.
void Newzbinunderscore(const QString &Name, QString &Result, const TImportSettings &settings);
QString Newzbinunderscore(const QString &Name, const TImportSettings &settings);

// The name an NZB file gives its collection before the clean-up: the file
// name without its folder and without a final ".nzb" or ".nzb.gz" (in any
// case).
QString NzbBaseName(const QString &NzbPath);

// A password written into the NZB's file name as "{{password}}". When one is
// there it is returned, Name is cut before the "{{" it holds, the braced text
// is removed from both folders, and trailing "_" and blanks are trimmed from
// all three. Otherwise nothing changes and the result is empty.
QString TakePasswordFromFileName(const QString &NzbPath, QString &Name, QString &DownloadDir,
                                 QString &UnrarDir, bool *found = nullptr);
