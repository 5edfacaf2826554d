#pragma once

#include <QStringList>

// What the threads of the program share for the whole process, before the
// first window and the first thread. The job queues between the threads, the
// article cache and the connection control are not here: their owners hold
// them and hand them over by reference.

// Collection names entered before in the name dialog; main thread only.
extern QStringList AddToQueueHistory;
