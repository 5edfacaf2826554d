/*
 * Settles the name, folders and unpack flags of a collection, either by rule or through a dialog.
 * By rule, the first category with matching keywords supplies folders and switches, and the
 * settings do so when none matches; subfolders are then appended and the paths normalised. The
 * dialog functions consult no category: they fill an input, pass it to the host and copy a
 * confirmed answer into the record. Accepted tells their caller whether that happened.
 */
#include "foundation/NamingStep.h"

#include "foundation/FileNames.h"

#include <QRegularExpression>

namespace {

// Expects trimmed keywords, since "@" counts only as the first character, and lowerName as the
// lower-case form of name. One matching word is enough: "linux iso" matches "Debian-ISO-12"
// through "iso".
bool keywordsMatch(const QString &keywords, const QString &name, const QString &lowerName) {
  if (keywords.startsWith(QLatin1Char('@'))) {
    // The expression runs on the name as given, because its own option ignores case. A lone "@"
    // leaves an empty expression, which matches every name.
    const QRegularExpression expression(keywords.mid(1),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    return expression.isValid() && expression.match(name).hasMatch();
  }
  const QStringList words = keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString &word : words) {
    if (lowerName.contains(word.toLower())) {
      return true;
    }
  }
  return false;
}

// The group folder goes outside the name folder: "/dl" with both switches and the name "x" becomes
// "/dl/$GROUP/x". The placeholder stays in the path as text. An empty name adds nothing, not even
// a slash.
QString withSubFolders(QString folder, bool group, bool addName, const QString &name) {
  if (group) {
    folder += QLatin1Char('/') + GroupPlaceholder;
  }
  if (addName && !name.isEmpty()) {
    folder += QLatin1Char('/') + name;
  }
  return folder;
}

void takeDialogResult(const std::optional<TSelectNameDialogResult> &result,
                      TSelectNameRecord &Rec) {
  if (!result) {
    return;
  }
  Rec.Name = result->Name;
  Rec.DownloadDir = result->DownloadDir;
  Rec.UnrarDir = result->UnrarDir;
  // Just the unpack flag is taken from the dialog; the other flags keep what the record held
  // before.
  Rec.Flags[TSelectNameRecord::FlagUnpack] = result->Unrar ? 1 : 0;
  Rec.Extra = result->Password;
  Rec.Accepted = true;
}

} // namespace

int FindCategoryForName(const QList<TCategory> &categories, const QString &Name) {
  const QString lowerName = Name.toLower();
  for (qsizetype i = 0; i < categories.size(); ++i) {
    // Trimming lets "@" be recognised after leading blanks. List order decides between several
    // matching categories.
    const QString keywords = categories.at(i).Keywords.trimmed();
    if (!keywords.isEmpty() && keywordsMatch(keywords, Name, lowerName)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int FindCategoryForName(const QString &Name) {
  return FindCategoryForName(Categories, Name);
}

void AutoSelectName(const QList<TCategory> &categories, const QString &Name, TSelectNameRecord &Rec,
                    const TNamingSettings &settings) {
  const int index = FindCategoryForName(categories, Name);
  QString downloadDir, unrarDir;
  bool unrar, downloadName, unrarName, downloadGroup, unrarGroup, separate;
  if (index >= 0) {
    const TCategory &c = categories.at(index);
    downloadDir = c.DownloadDir;
    unrarDir = c.UnrarDir;
    unrar = c.Unrar;
    downloadName = c.DownloadNZBName;
    unrarName = c.UnrarNZBName;
    downloadGroup = c.DownloadGroupName;
    unrarGroup = c.UnrarGroupName;
    // For a category, a separate unpack folder is derived: the base folders differ, ignoring case,
    // or the two sides append different subfolders. Equal folders still count as separate when
    // just one side adds the name.
    separate = NormalizePath(downloadDir).toLower() != NormalizePath(unrarDir).toLower() ||
               downloadName != unrarName || downloadGroup != unrarGroup;
  } else {
    downloadDir = settings.DownloadDir;
    unrarDir = settings.UnrarDifferentDir;
    unrar = settings.AutoUnrar;
    downloadName = settings.BasedOnNZBName;
    unrarName = settings.CreateDirNZBName;
    downloadGroup = settings.BasedOnGroupName;
    unrarGroup = settings.CreateDirGroupName;
    separate = settings.UnrarToDifferentDir;
  }
  // Names come from outside (NZB files, search results, feeds): no folder
  // part may survive, so the collection stays inside its folder.
  Rec.Name = SafeFileName(Name);
  // Rec.Name must be set first, because the folder is built from the cleaned name and not from the
  // raw one.
  Rec.DownloadDir = withSubFolders(downloadDir, downloadGroup, downloadName, Rec.Name);
  // The order is fixed, as the flags are read by index: unpack, separate folder, then group and
  // name in the download folder.
  Rec.Flags = {quint8(unrar), quint8(separate), quint8(downloadGroup), quint8(downloadName)};
  Rec.UnrarDir =
      separate ? withSubFolders(unrarDir, unrarGroup, unrarName, Rec.Name) : Rec.DownloadDir;
  Rec.DownloadDir = NormalizePath(Rec.DownloadDir);
  Rec.UnrarDir = NormalizePath(Rec.UnrarDir);
  Rec.Extra.clear();
}

void AutoSelectName(const QString &Name, TSelectNameRecord &Rec, const TNamingSettings &settings) {
  AutoSelectName(Categories, Name, Rec, settings);
}

void ExecuteSelectName(const QString &Name, TSelectNameRecord &Rec, const TNamingSettings &settings,
                       SelectNameHost &dialog) {
  // Cleared before the dialog opens, so a cancelled dialog leaves false even in a record that was
  // accepted earlier.
  Rec.Accepted = false;
  TSelectNameDialogInput input;
  input.Name = Name;
  input.DownloadDir = settings.DownloadDir;
  input.UnrarDir = settings.UnrarDifferentDir;
  input.AddNameToDownloadDir = settings.BasedOnNZBName;
  input.AddNameToUnrarDir = settings.CreateDirNZBName;
  input.SeparateUnrarDir = settings.UnrarToDifferentDir;
  input.ReleaseNameDefault = settings.RlsNameDefault;
  input.AddGroupToDownloadDir = settings.BasedOnGroupName;
  input.AddGroupToUnrarDir = settings.CreateDirGroupName;
  input.Unrar = settings.AutoUnrar;
  takeDialogResult(dialog.execute(input), Rec);
}

void ExecuteRename(const QString &Name, const QString &DownloadDir, const QString &UnrarDir,
                   const QString &Password, bool Unrar, bool DownloadNZBName, bool UnrarNZBName,
                   TSelectNameRecord &Rec, const TNamingSettings &settings,
                   SelectNameHost &dialog) {
  Rec.Accepted = false;
  TSelectNameDialogInput input;
  input.RenameMode = true;
  input.Name = Name;
  input.DownloadDir = DownloadDir;
  input.UnrarDir = UnrarDir;
  input.Password = Password;
  input.Unrar = Unrar;
  input.AddNameToDownloadDir = DownloadNZBName;
  input.AddNameToUnrarDir = UnrarNZBName;
  // Set whatever the settings say, since the caller passes both folders explicitly. The group
  // switches below still come from the settings.
  input.SeparateUnrarDir = true;
  input.ReleaseNameDefault = settings.RlsNameDefault;
  input.AddGroupToDownloadDir = settings.BasedOnGroupName;
  input.AddGroupToUnrarDir = settings.CreateDirGroupName;
  takeDialogResult(dialog.execute(input), Rec);
}
