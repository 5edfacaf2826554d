/*
 * Turns a warning kind and a name into the message shown for an import. The kind selects a
 * translation key with its English text, the services object translates it, and the name then goes
 * into the result. Without a services object the English text is used as it is.
 */
#include "engine/QueueServices.h"

namespace {

struct WarningText {
  const char *key;
  const char *english;
};

const WarningText &warningText(TImportWarning kind) {
  static const WarningText texts[] = {
      {"main_errormsg7", "Download path of the collection:\r\n%s\r\nis longer then defined maximal "
                         "path length. Collection was paused. Before unpausing, please correct "
                         "download path first!"},
      {"hov_1200d_age", "Age of the collection:\r\n%s\\nis older then 1200 days!\\nYou will not be "
                        "refunded for unsuccessful download."},
      {"hov_no_par2", "Collection:\r\n%s\r\ndoes not have PAR2 data!\r\nYou will not be refunded "
                      "for unsuccessful download."},
      {"hov_incomplete", "Collection:\r\n%s\r\nis incomplete and appears not to have enough PAR2 "
                         "data!\r\nYou will not be refunded for unsuccessful download."},
  };
  // The enum value is the index, unchecked, so the rows must stay in the order of TImportWarning.
  return texts[int(kind)];
}

} // namespace

QString ImportWarningText(const QueueServices *services, TImportWarning kind, const QString &name) {
  const WarningText &t = warningText(kind);
  const QString english = QString::fromLatin1(t.english);
  QString text = services ? services->Translate(QString::fromLatin1(t.key), english) : english;
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  // Only the first %s is filled, so a name that itself contains %s stays intact; a translation
  // without one is returned unchanged.
  if (at >= 0) {
    text.replace(at, 2, name);
  }
  return text;
}
