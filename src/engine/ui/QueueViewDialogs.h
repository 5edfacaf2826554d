#pragma once

#include "engine/queue/QueueEditCommands.h"

#include <QString>
#include <QStringList>

class QWidget;

// The dialogs the queue commands open. The window's defaults are the
// standard Qt dialogs; tests put in answers of their own.
class QueueViewDialogs {
public:
  virtual ~QueueViewDialogs() = default;

  // Yes/No on deleting, with a ticked show-again box whose final state comes
  // back in `showAgain`. True for Yes.
  virtual bool ConfirmDelete(QWidget *parent, bool &showAgain);
  // A folder picker; empty when cancelled.
  virtual QString ChooseFolder(QWidget *parent, const QString &caption, const QString &start);
  // A one-line input; false when cancelled.
  virtual bool EnterText(QWidget *parent, const QString &caption, const QString &prompt,
                         bool password, QString &text);
  // The width a dialog needs for its whole caption in the title bar.
  static int TitleRoomWidth(const QWidget *dialog, const QString &caption);
  static constexpr int TitleBarFrameWidth = 140;
  // The rename window; false when cancelled. The one window is the main
  // window's enter-name dialog in rename mode (ExecuteRename, through
  // MainQueueDialogs); without it nothing is renamed by a dialog.
  virtual bool Rename(QWidget *parent, TRenameValues &values);
  // The NZB save dialog (overwrite prompt on); empty when cancelled.
  virtual QString SaveNzbFile(QWidget *parent, const QString &folder, const QString &proposed);
  // The NZB open dialog with multiple selection; empty when cancelled.
  virtual QStringList OpenNzbFiles(QWidget *parent, const QString &folder);
  // An open dialog with multiple selection; empty when cancelled.
  virtual QStringList OpenFiles(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter);
  // An error the user must see.
  virtual void ShowError(QWidget *parent, const QString &text);
  // Opens a folder in the desktop's file manager.
  virtual void OpenFolder(const QString &path);
};
