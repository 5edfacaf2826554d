/*
 * Picks a warning's translated text by its kind and fills in the name.
 */
#include "engine/queue/QueueServices.h"

#include "foundation/LangConsts.h"

QString ImportWarningText(TImportWarning kind, const QString &name) {
  // Same order as TImportWarning, whose value is the index.
  static const LangConst texts[] = {LangConst::main_errormsg7, LangConst::hov_1200d_age,
                                    LangConst::hov_no_par2, LangConst::hov_incomplete};
  QString text = LangText(texts[int(kind)]);
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  // A text without "%s" is returned unchanged.
  if (at >= 0) {
    text.replace(at, 2, name);
  }
  return text;
}
