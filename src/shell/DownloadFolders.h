#pragma once

// At the first show: a download or NZB folder of the settings that does not
// exist is replaced by the default one, made when needed.
void EnsureDownloadFolders();
