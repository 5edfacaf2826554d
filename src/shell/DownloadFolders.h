#pragma once

#include <QString>

// At the first show: a download or NZB folder of the settings that does not
// exist is replaced by the default one, made when needed. Returns the folder
// that replaced a download folder that no longer exists; empty when the
// folder is there or none was set yet (a first start).
QString EnsureDownloadFolders();
