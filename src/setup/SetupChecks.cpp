/*
 * Checks typed field values and builds the translated message for a bad one; CheckPort is
 * CheckNumber with fixed bounds.
 */
#include "setup/SetupChecks.h"

#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"

#include <QDir>
#include <QFileInfo>

QString CheckNumber(const QString &label, const QString &text, qint64 min, qint64 max,
                    qint64 &value) {
  bool ok = false;
  const qint64 number = text.trimmed().toLongLong(&ok);
  // A number too large for 64 bits also clears ok, so it gets the same range message.
  if (!ok || number < min || number > max) {
    return FormatText(LangText(LangConst::setup_errormsg_number),
                      {label, QString::number(min), QString::number(max)});
  }
  // Written on success only; a refused text leaves the caller's value untouched.
  value = number;
  return {};
}

QString CheckPort(const QString &label, const QString &text, bool needed) {
  if (text.trimmed().isEmpty() && !needed) {
    return {};
  }
  qint64 port = 0;
  return CheckNumber(label, text, 1, 65535, port);
}

QString CheckFolder(const QString &label, const QString &path) {
  const QString folder = path.trimmed();
  if (folder.isEmpty() || QFileInfo(folder).isDir()) {
    return {};
  }
  // Missing parent folders are created as well.
  if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) {
    return {};
  }
  return FormatText(LangText(LangConst::setup_errormsg_folder), {label, folder});
}
