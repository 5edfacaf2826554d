#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Extracts an unencrypted RAR set while its volumes still arrive: the
// volumes are read as one stream, and at the end of a volume that says
// another follows, `waitForVolume` is asked for it (it may block until the
// file is there, or return false to give up). Every file is written under
// its final name as its data comes, so a player can read it meanwhile; its
// size and CRC-32 are checked against the headers at its end. Existing files
// are never replaced. Entry names become safe relative paths inside destDir.
class RarStreamExtractor {
public:
  enum class Result { Extracted, Failed, Exists, Stopped };

  struct Events {
    // The next volume's path: true once it exists and is complete.
    std::function<bool(const QString &volume)> waitForVolume;
    std::function<void(const QString &volume)> onVolumeChanged;
    // A file entry starts: its stored name and the path being written.
    std::function<void(const QString &entryName, const QString &path)> onFileStarted;
    std::function<bool()> stopRequested;
  };

  Events events;

  Result extract(const QString &firstVolume, const QString &destDir);

  QString lastError() const { return m_error; }
  QString existingFile() const { return m_existing; }
  QStringList volumes() const { return m_volumes; }

  // True when the volume exists and its headers are complete.
  static bool volumeComplete(const QString &path);

private:
  struct Reader;
  QString m_error;
  QString m_existing;
  QStringList m_volumes;
};
