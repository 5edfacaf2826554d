#pragma once

#include <QString>

// Process-wide folders chosen once at start-up, before any state file is read.
// DataDir keeps its trailing '/' so that callers can append file names.
extern QString DataDir;
extern bool ProgramFolderIsDataFolder;
extern QString DefaultDownloadBase;

// Buffer size of the buffered readers and writers of the list, queue and state
// files: the smallest multiple of the data drive's block size above 32,767.
extern int StreamBufferSize;

struct DataFolderChoice {
  QString dataDir; // with trailing '/'
  bool programFolderIsDataFolder = false;
  QString defaultDownloadBase; // empty when the data folder is the program folder
};

// The program folder is the data folder when it already holds a writable
// "misc" sub-folder; otherwise $XDG_DATA_HOME/Zendrik.HOV with downloads under
// ~/Downloads/holvane-usenet.
DataFolderChoice chooseDataFolder(const QString &programFolder);

// Creates the folder with mode 0700 (and its parents); true when it exists after.
bool createPrivateFolder(const QString &path);

// Applies a choice to the globals above, creates the data folder, its "misc",
// "queue" and "log" folders, and sizes StreamBufferSize from the data drive.
bool applyDataFolder(const DataFolderChoice &choice);

// The smallest multiple of blockSize above 32,767 (2,048 when blockSize <= 0).
int streamBufferSizeFor(int blockSize);
