#pragma once

#include <QtGlobal>

// Caps this process's address space at what is mapped now plus Room bytes
// (RLIMIT_AS): an allocation beyond that fails. For a forked child of a
// death test, which ends with the process.
void limitAddressSpace(qint64 Room);
