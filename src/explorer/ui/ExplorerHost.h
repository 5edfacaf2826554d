#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;
struct TOptions;

// What the explorer tab needs of the program: the settings, where its files
// lie, the import of NZB files and the desktop's opening of other files.
struct ExplorerHost {
  TOptions *Settings = nullptr;
  QString MiscFolder; // '<data>/misc': explorer_tab.zdk, favorites.zdk
  // Queues NZB files as the import dialog does.
  std::function<void(const QStringList &nzbPaths)> ImportNzbs;
  // Opens a file with the desktop's program for it; empty: QDesktopServices.
  std::function<bool(const QUrl &file)> OpenUrl;
  // Asks for the folder entries of a ZIP folder are copied into (empty:
  // none chosen); empty function: the folder dialog.
  std::function<QString(QWidget *parent)> ChooseCopyFolder;
};
