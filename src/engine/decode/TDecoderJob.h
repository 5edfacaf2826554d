#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One file for the decoder thread: five strings appended in one go to
// DecoderJobs.
struct TDecoderJob {
  QString PartFolder; // the file's temporary folder + "/" + file id: its part files
  QString DestDir;    // the collection's download folder
  QString PartCount;  // number of part slots, decimal
  QString Name;       // the file's subject
  QString FileId;     // 32 hexadecimal digits

  QStringList toStrings() const { return {PartFolder, DestDir, PartCount, Name, FileId}; }
  static std::optional<TDecoderJob> fromStrings(const QStringList &s) {
    if (s.size() != 5)
      return std::nullopt;
    return TDecoderJob{s[0], s[1], s[2], s[3], s[4]};
  }
};
