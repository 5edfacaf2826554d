#pragma once

#include "foundation/Tserver.h"

// Appends a server group of one enabled server, "loopback <n>" on 127.0.0.1
// at Port with that many connections, and returns that server for further
// settings.
Tserver &AppendLoopbackGroup(TMultiservers &Servers, quint16 Port, int Connections);
