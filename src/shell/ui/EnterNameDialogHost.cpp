/*
 * Fills the dialog's context from the program's shared options and lists, runs it modally and
 * gives no value when it is cancelled.
 */
#include "shell/ui/EnterNameDialogHost.h"

#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "shell/ui/EnterNameDialog.h"

std::optional<TSelectNameDialogResult>
EnterNameDialogHost::execute(const TSelectNameDialogInput &input) {
  EnterNameDialog::Context context;
  // Passed by address, so the dialog reorders and extends the shared list itself.
  context.History = &AddToQueueHistory;
  context.HistoryLimit = Options.GlobalDropdownLimit;
  context.Categories = Categories;
  context.DefaultDownloadDir = Options.DownloadDir;
  context.DefaultUnrarDir = Options.UnrarDifferentDir;
  EnterNameDialog dialog(input, std::move(context), m_owner);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.values();
}
