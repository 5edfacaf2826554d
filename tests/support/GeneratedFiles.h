#pragma once

#include "support/GeneratedPosting.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Qt helpers over support/GeneratedPosting.h for tests and the demo command:
// the original contents of a generated file, and its NZB on disk.
namespace testsupport {

QByteArray generatedFile(const GeneratedPosting &posting);
quint32 generatedFileCrc32(const GeneratedPosting &posting);
// Writes the posting's whole file to path (to compare with a download).
bool writeGeneratedFile(const QString &path, const GeneratedPosting &posting);
// Writes an NZB of the postings in group (through a temporary name).
bool writeGeneratedNzb(const QString &path, const std::vector<GeneratedPosting> &postings,
                       const QString &group = QStringLiteral("alt.binaries.zendrik.test"));

} // namespace testsupport
