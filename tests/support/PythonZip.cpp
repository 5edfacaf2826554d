/*
 * Turns the items into a JSON list and feeds it to a short python3 script, which writes the
 * archive with zipfile.
 */
#include "support/PythonZip.h"

#include "support/TestWaits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

bool writePythonZip(const QString &zipPath, const QList<PythonZipItem> &items) {
  QJsonArray spec;
  for (const PythonZipItem &item : items) {
    // JSON strings can't hold arbitrary bytes, so the contents travel as base64.
    spec.append(QJsonObject{{"name", QString::fromUtf8(item.name)},
                            {"data", QString::fromLatin1(item.data.toBase64())},
                            {"mode", item.mode},
                            {"folder", item.folder},
                            {"link", item.link}});
  }
  // System 3 is Unix, where the upper 16 bits of external_attr hold the file type and permissions:
  // a plain file with 0644 gives 0o100644 << 16. The 0x10 is the DOS folder bit.
  const char *script = R"(
import base64, json, sys, zipfile
items = json.load(sys.stdin)
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for it in items:
        info = zipfile.ZipInfo(it['name'], date_time=(2024, 5, 6, 7, 8, 10))
        info.create_system = 3
        kind = 0o040000 if it['folder'] else 0o120000 if it['link'] else 0o100000
        info.external_attr = ((kind | it['mode']) << 16) | (0x10 if it['folder'] else 0)
        z.writestr(info, base64.b64decode(it['data']))
)";
  QProcess python;
  python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-W"), QStringLiteral("ignore"), QStringLiteral("-c"),
                QString::fromLatin1(script), zipPath});
  python.write(QJsonDocument(spec).toJson());
  // json.load reads to the end of the input, so python would wait forever with the channel open.
  python.closeWriteChannel();
  return python.waitForFinished(testWaitMs(30000)) && python.exitStatus() == QProcess::NormalExit &&
         python.exitCode() == 0;
}
