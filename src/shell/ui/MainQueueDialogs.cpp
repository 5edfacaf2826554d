#include "shell/ui/MainQueueDialogs.h"

#include "foundation/NamingSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "shell/ui/EnterNameDialogHost.h"

bool MainQueueDialogs::Rename(QWidget *parent, TRenameValues &values) {
  // The naming step's rename: the collection's values, the group flags and
  // the release-name default from the settings.
  TSelectNameRecord record;
  EnterNameDialogHost dialog(parent);
  ExecuteRename(values.Name, values.DownloadDir, values.UnrarDir, values.Password, values.Unpack,
                values.AddNameToDownloadDir, values.AddNameToUnrarDir, record,
                namingSettingsFrom(Options), dialog);
  if (!record.Accepted) {
    return false;
  }
  // The dialog's folders already carry the name (and "$GROUP" where ticked).
  values.Name = record.Name;
  values.DownloadDir = record.DownloadDir;
  values.AddNameToDownloadDir = false;
  values.UnrarDir = record.UnrarDir;
  values.AddNameToUnrarDir = false;
  values.Unpack = record.Unrar();
  values.Password = record.Extra;
  return true;
}
