#pragma once

#include "foundation/Categories.h"
#include "foundation/NamingSettings.h"
#include "foundation/TSelectNameRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The naming step: the name, folders, unpack flag and password a collection
// is queued with, chosen from the first matching category or the settings.

// The placeholder for the collection's newsgroup in a folder.
inline const QString GroupPlaceholder = QStringLiteral("$GROUP");

// Index of the first category whose keywords match Name, -1 when none. Words
// match as case-insensitive substrings; "@" keywords are a case-insensitive
// expression in which "." matches line breaks. A category whose expression
// does not compile never matches.
int FindCategoryForName(const QList<TCategory> &categories, const QString &Name);
int FindCategoryForName(const QString &Name); // over Categories

// Fills Rec without asking: Name made a bare safe file name, the folders with
// "/$GROUP" and "/" + Name appended as the flags say, both normalised, Extra
// empty. Accepted is not touched.
void AutoSelectName(const QList<TCategory> &categories, const QString &Name, TSelectNameRecord &Rec,
                    const TNamingSettings &settings);
void AutoSelectName(const QString &Name, TSelectNameRecord &Rec,
                    const TNamingSettings &settings); // over Categories

// What the "Enter name" dialog gets and gives back; the window implements it.
struct TSelectNameDialogInput {
  bool RenameMode = false;
  QString Name;
  QString DownloadDir;
  QString UnrarDir;
  QString Password;
  bool AddNameToDownloadDir = false;
  bool AddNameToUnrarDir = false;
  bool SeparateUnrarDir = false;
  bool ReleaseNameDefault = false;
  bool AddGroupToDownloadDir = false;
  bool AddGroupToUnrarDir = false;
  bool Unrar = false;
};

struct TSelectNameDialogResult {
  QString Name;
  QString DownloadDir;
  QString UnrarDir;
  bool Unrar = false;
  QString Password;
};

class SelectNameHost {
public:
  virtual ~SelectNameHost() = default;
  // Shows the dialog modally; empty unless the user confirmed it.
  virtual std::optional<TSelectNameDialogResult> execute(const TSelectNameDialogInput &input) = 0;
};

// Shows the dialog for a new collection, prefilled from the settings. Rec
// takes the dialog's values and Accepted only when the user confirms.
void ExecuteSelectName(const QString &Name, TSelectNameRecord &Rec, const TNamingSettings &settings,
                       SelectNameHost &dialog);

// The same dialog for an existing collection, prefilled with its values.
void ExecuteRename(const QString &Name, const QString &DownloadDir, const QString &UnrarDir,
                   const QString &Password, bool Unrar, bool DownloadNZBName, bool UnrarNZBName,
                   TSelectNameRecord &Rec, const TNamingSettings &settings, SelectNameHost &dialog);
