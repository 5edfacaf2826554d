#pragma once

#include <QString>

class TLanguageManager;

// Every text the program builds in code (messages, dialog captions, status-bar
// formats, unit words) is one of these: a key looked up in the [constants]
// section of the language files and a built-in English value. Code reads the
// current text each time it builds a message, so a language change reaches
// every later message. Main thread only.
enum class LangConst : int {
#define ZENDRIK_LANG_CONST(key, english) key,
#include "foundation/LangConstsList.h"
#undef ZENDRIK_LANG_CONST
  Count
};

struct TTranslatableString {
  const char *Key;
  const char *English;
  QString Value; // the current text
};

constexpr int TranslatableStringCount = int(LangConst::Count);

// The table, in the order of LangConstsList.h.
TTranslatableString *TranslatableStrings();

// The current text.
const QString &LangText(LangConst id);
// The built-in English text, whatever language is loaded: the log is written
// in English, as the worker threads write it.
QString LangEnglish(LangConst id);

// Refills every text from the loaded language. A key the language lacks gets
// its English value (escapes expanded like a loaded text).
void LoadLangConsts(const TLanguageManager &manager);
// Every text back to its English value (start of the process; tests).
void ResetLangConsts();

// Loads the language of Code into the language manager and refills every text
// from it; the named strings are then forgotten, the window entries kept for
// the windows made later. False when the language's files are not there:
// nothing changed. *errors gets the loading errors (empty when none).
bool LoadLanguageTexts(TLanguageManager &manager, const QString &Code, QString *errors);
