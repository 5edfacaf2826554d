#pragma once

#include "foundation/TPar2Job.h"

#include <QString>

// The job for a file the user dropped on or imported into the PAR2 list
// (".par2" and ".sfv" files).
TPar2Job DroppedPar2Job(const QString &FilePath);
