/*
 * Turns the workers' fixed English row texts into the loaded language when they are shown.
 * ThreadActionText and ThreadDescriptionText each keep a table of patterns and hand it to
 * translated, which takes the first form that fits. ThreadSpeedText has no table: it only swaps
 * the decimal separator and fills the speed caption.
 */
#include "engine/ui/ThreadRowTexts.h"

#include "foundation/DisplayFormats.h"
#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"

#include <QRegularExpression>

namespace {

// An English form of the workers with its one hole "(.+)", and the text of
// the language that takes its place.
struct RowForm {
  QRegularExpression english;
  LangConst text;
};

RowForm form(const char *pattern, LangConst text) {
  // Anchoring makes a form fit the whole text only, so "Could not connect" does not swallow "Could
  // not connect (retry in 30 sec)" although it stands earlier in the table.
  return {QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))),
          text};
}

QString translated(const std::vector<RowForm> &forms, const QString &english) {
  for (const RowForm &f : forms) {
    const QRegularExpressionMatch m = f.english.match(english);
    if (m.hasMatch()) {
      // A form without a hole has a last captured index of 0 and gives its text unchanged. "(\d+)
      // groups" on "250 groups" has index 1, and "250" goes into the language's text.
      return m.lastCapturedIndex() >= 1 ? FormatText(LangText(f.text), {m.captured(1)})
                                        : LangText(f.text);
    }
  }
  return english;
}

} // namespace

QString ThreadActionText(const QString &english) {
  // The patterns are compiled once, at the first call, while the table holds only text
  // identifiers; LangText is asked anew on each call.
  static const std::vector<RowForm> forms = {
      form("Idle", LangConst::thread_idle),
      form("Connecting\\.\\.\\.", LangConst::thread_connecting),
      form("Connected", LangConst::thread_connected),
      form("Connected & Authenticated", LangConst::thread_authenticated),
      form("Could not connect", LangConst::thread_connect_failed),
      form("Could not connect \\(retry in (\\d+) sec\\)", LangConst::thread_connect_retry),
      form("Retrieving header \\[(.+)\\]", LangConst::thread_retrieving_header),
      form("Downloading Article \\[(.+)\\]", LangConst::thread_downloading_article),
      form("Header finished \\[(.+)\\]", LangConst::thread_header_finished),
      form("Article finished \\[(.+)\\]", LangConst::thread_article_finished),
      form("Fetching group list", LangConst::thread_fetching_groups),
      form("Finished fetching group list", LangConst::thread_groups_fetched),
      form("XPAT searching (.+)", LangConst::thread_xpat_searching),
      form("XPAT failed in (.+)", LangConst::thread_xpat_failed),
      form("XPAT finished in (.+)", LangConst::thread_xpat_finished),
      form("XOVER failed", LangConst::thread_xover_failed),
  };
  return translated(forms, english);
}

QString ThreadDescriptionText(const QString &english) {
  static const std::vector<RowForm> forms = {
      form("(\\d+) groups", LangConst::thread_group_count),
      form("(\\d+) msgs found", LangConst::thread_messages_found),
  };
  return translated(forms, english);
}

QString ThreadSpeedText(const QString &speed) {
  QString number = speed;
  // With a comma as separator, "12.5" becomes "12,5".
  number.replace(QLatin1Char('.'), ProgramFormatSettings.DecimalSeparator);
  return FormatText(LangText(LangConst::str_speed_caption1), {number});
}
