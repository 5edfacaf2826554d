#pragma once

#include <QByteArray>
#include <QString>

// The status file "zendrik_status.xml" in the data folder: eleven lines, each
// ended by CR LF, rewritten every second while StatusXML is on. Another
// program may change its connect element to "true" or "false" to connect or
// disconnect.
struct TStatusFileValues {
  QString Limit;            // the speed-limit panel's text
  QString Speed;            // the speed text
  QString QueueSize;        // the queue-size text
  QString Eta;              // the ETA text
  qint64 FreeMegabytes = 0; // of the download drive, 10^6 bytes
  bool Connected = false;
};

class StatusFile {
public:
  static inline const QString FileName = QStringLiteral("zendrik_status.xml");

  explicit StatusFile(const QString &dataFolder);
  QString path() const { return m_path; }

  // The file's bytes. The free space is the free megabytes divided by 1024,
  // 2 decimals, in freeSpaceFormat (" Free: %s GB").
  static QByteArray build(const TStatusFileValues &values,
                          const QString &freeSpaceFormat = QStringLiteral(" Free: %s GB"));
  // The text between the first "<connect>" and the first "</connect>" after
  // it; empty when there is none.
  static QString connectValue(const QByteArray &text);

  enum class Request { None, Connect, Disconnect };
  // Reads the file: "true" (exact case) asks to connect while disconnected,
  // "false" to disconnect while connected; anything else, or a missing or
  // unreadable file, asks nothing.
  Request read(bool connected) const;
  // Replaces the file through a temporary file, so readers never see half of
  // one. Errors are ignored (the next second tries again).
  void write(const TStatusFileValues &values,
             const QString &freeSpaceFormat = QStringLiteral(" Free: %s GB")) const;
  void remove() const;

private:
  QString m_path;
};
