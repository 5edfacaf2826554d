#pragma once

#include <QString>

class SetupOptions;
class ZendrikRuntime;

// The options dialog's OK on the running program, after its checks passed:
// the changed settings and the server list go into the program's records,
// config.zdk and servers.zdk are written, and what must act at once does so
// (a smaller article cache is trimmed, the web clients take the proxy, the
// download history is pruned, the temporary folder is resolved again and
// handed to the hand-out with the retry delay, old log files go, a top speed
// set to 0 is learned again). Settings the download workers read when they
// are made (connection time-outs, the news proxy, the servers) reach new
// workers: those of the next Connect. The article cache switched on has the
// files that start downloading from then on assembled while they download,
// by the decoder threads the start made (their number is chosen at the
// start). False when a file could not be written;
// *error says why, and the records hold the new values all the same.
bool ApplySetup(ZendrikRuntime &runtime, const SetupOptions &copy, QString *error = nullptr);
