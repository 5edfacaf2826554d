/*
 * Builds one static table from the string list and serves texts from it by enum index. Each entry
 * keeps its English beside the current text, so a load or reset never depends on the language
 * before.
 */
#include "foundation/LangConsts.h"

#include "foundation/LanguageManager.h"

#include <array>

namespace {

std::array<TTranslatableString, TranslatableStringCount> makeTable() {
  // The enum expands the same list, so an entry's position equals its id; #key turns str_yes into
  // the lookup key "str_yes".
  return {{
#define ZENDRIK_LANG_CONST(key, english) {#key, english, QString::fromUtf8(english)},
#include "foundation/LangConstsList.h"
#undef ZENDRIK_LANG_CONST
  }};
}

std::array<TTranslatableString, TranslatableStringCount> &table() {
  static std::array<TTranslatableString, TranslatableStringCount> strings = makeTable();
  return strings;
}

} // namespace

TTranslatableString *TranslatableStrings() {
  return table().data();
}

// The reference points into the table, so its text changes with the next load.
const QString &LangText(LangConst id) {
  return table()[size_t(id)].Value;
}

QString LangEnglish(LangConst id) {
  return QString::fromUtf8(table()[size_t(id)].English);
}

void LoadLangConsts(const TLanguageManager &manager) {
  for (TTranslatableString &s : table()) {
    s.Value = manager.GetString(QLatin1String(s.Key), QString::fromUtf8(s.English));
  }
}

void ResetLangConsts() {
  for (TTranslatableString &s : table()) {
    s.Value = QString::fromUtf8(s.English);
  }
}

bool LoadLanguageTexts(TLanguageManager &manager, const QString &Code, QString *errors) {
  manager.LoadLanguage(Code);
  // Copied before the check, so a failed load reports its errors too.
  if (errors) {
    *errors = manager.ErrorText;
  }
  if (manager.LanguageCode.isEmpty()) {
    return false;
  }
  LoadLangConsts(manager);
  manager.ClearStrings(true, false, false);
  return true;
}
