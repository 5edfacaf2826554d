// A download history entry is kept in English and shown in the loaded
// language's words; what the program did not write in the entry's form is
// shown as it stands.
#include "foundation/HistoryEntryText.h"

#include "foundation/LangConsts.h"

#include <gtest/gtest.h>

namespace {

class HistoryEntryText : public ::testing::Test {
protected:
  void SetUp() override {
    TranslatableStrings()[int(LangConst::str_history_incomplete)].Value =
        QStringLiteral("%1 - unvollständig: %2");
    TranslatableStrings()[int(LangConst::str_history_partsmissing)].Value =
        QStringLiteral("%1 (%2 von %3 Teilen fehlen)");
  }
  void TearDown() override { ResetLangConsts(); }
};

TEST_F(HistoryEntryText, IsKeptInEnglishWhateverTheLanguage) {
  const QString files = IncompleteFileText(QStringLiteral("a.bin"), 2, 53) + QStringLiteral(", ") +
                        IncompleteFileText(QStringLiteral("b.bin"), 1, 9);
  EXPECT_EQ(IncompleteHistoryEntry(QStringLiteral("show"), files),
            "show - incomplete: a.bin (2 of 53 parts missing), b.bin (1 of 9 parts missing)");
}

TEST_F(HistoryEntryText, IsShownInTheLoadedLanguage) {
  const struct {
    const char *kept;
    const char *shown;
  } cases[] = {
      {"show - incomplete: a.bin (2 of 53 parts missing)",
       "show - unvollständig: a.bin (2 von 53 Teilen fehlen)"},
      {"show - incomplete: a.bin (2 of 53 parts missing), b (1).bin (1 of 9 parts missing)",
       "show - unvollständig: a.bin (2 von 53 Teilen fehlen), b (1).bin (1 von 9 Teilen fehlen)"},
      // Names that hold the format's own marks.
      {"50% - off %1 - incomplete: x, y.bin (3 of 4 parts missing)",
       "50% - off %1 - unvollständig: x, y.bin (3 von 4 Teilen fehlen)"},
      // A whole collection: its name alone, whatever it holds.
      {"Holiday.2026", "Holiday.2026"},
      {"parts missing (1 of 2 parts missing)", "parts missing (1 of 2 parts missing)"},
      {"show - incomplete", "show - incomplete"},
      {"", ""},
      // A list not in the program's form (cut short): the entry's word
      // follows the language, the list stays as kept.
      {"show - incomplete: a.bin (2 of 53 parts mis",
       "show - unvollständig: a.bin (2 of 53 parts mis"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ShownHistoryEntry(QString::fromUtf8(c.kept)), QString::fromUtf8(c.shown)) << c.kept;
  }
}

TEST_F(HistoryEntryText, EnglishShowsTheEntryAsKept) {
  ResetLangConsts();
  const QString kept = QStringLiteral("show - incomplete: a.bin (2 of 53 parts missing)");
  EXPECT_EQ(ShownHistoryEntry(kept), kept);
}

} // namespace
