#include "foundation/SharedState.h"

std::array<std::recursive_mutex, MaxConnections> ConnectionLocks;

std::recursive_mutex ArticleCacheLock;
QStringList AddToQueueHistory;
