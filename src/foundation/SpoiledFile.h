#pragma once

#include <QString>

// A file of the data folder found damaged is never deleted or written over:
// it is kept beside itself as "<name>.bad", or "<name>.bad-2", "-3" and so
// on when earlier ones are there, so each damaged version stays for the user
// (or a bug report) to look at.
enum class SpoiledKeep {
  Move, // the file leaves its place (the program then makes a new one)
  Copy, // a copy is kept and the file stays until it is replaced
};

// The path the damaged file was kept under; empty when it could not be kept
// (`error`, when given, says why).
QString KeepSpoiledFile(const QString &path, SpoiledKeep how, QString *error = nullptr);
