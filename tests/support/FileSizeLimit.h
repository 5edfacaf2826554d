#pragma once

#include <QtGlobal>

// Caps the size of every file this process writes at Bytes (RLIMIT_FSIZE): a
// write beyond it fails with EFBIG (the signal it would raise is ignored), so
// a full disk is met without permissions or a mount, also as root. For a
// forked child of a death test, which ends with the process.
void limitFileSize(qint64 Bytes);
