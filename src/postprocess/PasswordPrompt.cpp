#include "postprocess/PasswordPrompt.h"

#include "foundation/LangConsts.h"
#include "foundation/TextUtils.h"

QString PasswordPromptText(const QString &CollectionName) {
  QString text = LangText(LangConst::hov_pw_protected_nopass);
  // The one "%s" of the text; the name itself is never read as a format.
  const qsizetype at = text.indexOf(QStringLiteral("%s"));
  if (at >= 0) {
    text.replace(at, 2, ShortenLongWords(CollectionName));
  }
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString PasswordPromptTitle() {
  return LangText(LangConst::str_warning_dialog_caption);
}
