#pragma once

#include <QString>

// The names last given in the enter-name dialog (AddToQueueHistory), one a
// line in addtoqueuehistory.zdk.
void LoadAddToQueueHistory(const QString &path);
void SaveAddToQueueHistory(const QString &path);
