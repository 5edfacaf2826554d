/*
 * Builds a comparable text from the file's stat fields.
 */
#include "foundation/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

QByteArray FileIdentity(const QString &Path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file gets the identity of its target.
  if (::stat(QFile::encodeName(Path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return {};
  }
  return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) +
         ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + ' ' +
         QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
         QByteArray::number(qint64(st.st_size));
}
