#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: reading the input, a scratch folder, the check
// that nothing was written outside a target folder.
namespace fuzz {

// Ends the program with `what` (and the input being replayed, if any): an
// invariant does not hold.
[[noreturn]] void fail(const char *what);
inline void check(bool holds, const char *what) {
  if (!holds) {
    fail(what);
  }
}

// The name of the input the replay driver runs now (for fail's message).
void setCurrentInput(const QString &name);

// The input as bytes (shares the fuzzer's buffer: valid during the call).
inline QByteArray bytes(const uint8_t *data, size_t size) {
  return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Reads small choices off the front of the input, then hands out the rest.
// An input that ran out gives zeros.
class InputReader {
public:
  InputReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  bool flag() { return byte() & 1; }
  // The next bytes up to the separator (dropped) or the end.
  QByteArray until(const QByteArray &separator);
  QByteArray rest();
  bool atEnd() const { return m_pos >= m_size; }

private:
  const uint8_t *m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// A QCoreApplication for targets that need an event loop (made once).
void ensureApplication();

// A folder of its own for this process, made once and removed at exit.
QString scratchRoot();
// An empty folder `name` under the scratch root (emptied when it exists).
QString freshFolder(const QString &name);
// Writes the whole file or fails.
void writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

// Every file, folder and link under root (recursive) with its size and
// modification time, to see what changed.
using FolderListing = QMap<QString, QString>;
FolderListing listFolder(const QString &root);
// Fails when anything under root changed between `before` and now outside
// `inside` (a folder under root), or when an entry under `inside` resolves to
// a place outside it (a link that leads out).
void checkWrittenOnlyInside(const QString &root, const FolderListing &before,
                            const QString &inside);

} // namespace fuzz
