#include "shell/ui/MainQueueDialogs.h"

#include "foundation/Options.h"
#include "shell/ui/EnterNameDialogHost.h"

bool MainQueueDialogs::Rename(QWidget *parent, TRenameValues &values) {
  TSelectNameDialogInput input;
  input.RenameMode = true;
  input.Name = values.Name;
  input.DownloadDir = values.DownloadDir;
  input.UnrarDir = values.UnrarDir;
  input.Password = values.Password;
  input.Unrar = values.Unpack;
  input.AddNameToDownloadDir = values.AddNameToDownloadDir;
  input.AddNameToUnrarDir = values.AddNameToUnrarDir;
  input.SeparateUnrarDir = true;
  input.ReleaseNameDefault = Options.RlsNameDefault;
  EnterNameDialogHost dialog(parent);
  const std::optional<TSelectNameDialogResult> result = dialog.execute(input);
  if (!result) {
    return false;
  }
  // The dialog's folders already carry the name.
  values.Name = result->Name;
  values.DownloadDir = result->DownloadDir;
  values.AddNameToDownloadDir = false;
  values.UnrarDir = result->UnrarDir;
  values.AddNameToUnrarDir = false;
  values.Unpack = result->Unrar;
  values.Password = result->Password;
  return true;
}
