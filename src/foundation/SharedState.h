#pragma once

#include <QStringList>

#include <array>
#include <mutex>

// What the threads of the program share for the whole process, before the
// first window and the first thread. The job queues between the threads are
// not here: their owners hold them and hand them over by reference. Each
// lock guards only its own value, and no code holds two of them at once.

// Collection names entered before in the name dialog; main thread only.
extern QStringList AddToQueueHistory;

// Guards the article memory cache, its byte total and the writing of cached
// articles to part files. Re-entrant: the cache routines run under it and may
// be called by code that already holds it.
extern std::recursive_mutex ArticleCacheLock;

// Lock i guards slot i + 1 of the connection table. Re-entrant: a routine that
// holds a slot's lock may call another that takes it again.
inline constexpr int MaxConnections = 200;
extern std::array<std::recursive_mutex, MaxConnections> ConnectionLocks;
