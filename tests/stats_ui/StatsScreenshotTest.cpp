// Pictures of the statistics window, in English and German, saved as PNG
// files under <build>/screenshots: each page over databases filled with a
// month of downloads. Each picture is checked not to be blank.
#include "../stats/StatsDatabases.h"
#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "stats/ui/TStatsForm.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QTabWidget>

#include <cmath>
#include <gtest/gtest.h>

using namespace localclock;

namespace {

using screenshots::colourCount;
using screenshots::screenshotPath;

// A working evening pattern: downloads from 18:00 to 23:59 at a speed that
// rises and falls, a little at noon, none at night.
qint64 bytesOfMinute(qint64 date) {
  // Minute of the local day: 18:00 is 1080, 12:45 is 765.
  const int minute = int((date - startOfDay(date)) / 60);
  const int day = int(dateOf(date).day());
  if (minute >= 18 * 60) {
    // The two sines add up to between -1.5 and 1.5, so a minute gets between 16.5 and 43.5 million
    // bytes and can't turn negative. The day shifts the second sine, so neighbouring evenings
    // differ.
    const double wave = std::sin(minute / 17.0) + 0.5 * std::sin(minute / 5.0 + day);
    return qint64(30'000'000 + 9'000'000 * wave);
  }
  if (minute >= 12 * 60 && minute < 12 * 60 + 45) {
    // Steps between 600,000 and 900,000 bytes: 12:00 is minute 720, 720 % 7 is 6, which gives
    // 900,000.
    return 600'000 + qint64(minute % 7) * 50'000;
  }
  return 0;
}

class StatsScreenshots : public ::testing::TestWithParam<const char *>, public StatsDatabases {
protected:
  void TearDown() override {
    // The language strings, the constants and the default locale outlive a test, also one that an
    // ASSERT ended early. Without this reset the next test would start with German texts and
    // number formats.
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.setProgramFolder(QString());
    ResetLangConsts();
    QLocale::setDefault(QLocale::system());
  }
};

} // namespace

TEST_P(StatsScreenshots, EveryPage) {
  const QString language = QString::fromLatin1(GetParam());
  ResetLangConsts();
  if (language != "en") {
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
    LanguageManager.LoadLanguage(language);
    // Ends the test before pictures in the wrong language are saved under this language's name.
    ASSERT_EQ(LanguageManager.LanguageCode, language) << qPrintable(LanguageManager.ErrorText);
    LoadLangConsts(LanguageManager);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  } else {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  }
  // 21:40:12 falls inside the evening pattern, so the last day has downloads right up to now.
  now = fromDate(QDate(2026, 3, 24)) + 21 * 3600 + 40 * 60 + 12;
  fillMinutes(fromDate(QDate(2026, 2, 20)), now, 42, bytesOfMinute);
  const QStringList names = {"Holiday.Pictures.2026", "Mountain.Trip.Sound",
                             "Family.Videos.Part.1",  "Family.Videos.Part.2",
                             "Garden.Timelapse.4K",   "Concert.Recording.Live",
                             "Linux.ISO.Collection",  "Old.Letters.Scanned",
                             "Birthday.Party.Photos", "Podcast.Archive.2025"};
  const qint64 today = now;
  for (int i = 0; i < 48; ++i) {
    // Oldest first: i = 0 is number 48, 240 hours before now, and i = 47 is number 1, 5 hours
    // before. The number tells the repeated names apart.
    addHistory(names[i % names.size()] + QStringLiteral(".%1").arg(48 - i),
               today - qint64(48 - i) * 5 * 3600);
  }
  now = today;
  stats.StartTime = now - 5 * 3600 - 1234;
  stats.TransferredBytes = 9'876'543'210;
  stats.Collections = 7;

  TStatsForm::Context context;
  context.Recorder = &recorder;
  context.ErrorBox = [this](const QString &text) { boxes << text; };
  TStatsForm form(context);
  // The form lives on the stack, so closing it must not delete it.
  form.setAttribute(Qt::WA_DeleteOnClose, false);
  form.resize(960, 600);
  form.show();
  ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));

  const char *pages[] = {"history", "monthly", "daily", "speed", "misc"};
  for (int i = 0; i < 5; ++i) {
    // Pages are picked by index, so the names above must stay in tab order.
    form.mainpagecontrol()->setCurrentIndex(i);
    // Lets events pending from the page switch run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage picture = form.grab().toImage();
    const QString path =
        screenshotPath(QStringLiteral("stats_%1_%2").arg(QString::fromLatin1(pages[i]), language));
    ASSERT_TRUE(picture.save(path)) << qPrintable(path);
    // The misc page, index 4, has a lower bar than the others. A miss here still lets the
    // remaining pages be saved.
    EXPECT_GT(colourCount(picture), i == 4 ? 10 : 40) << pages[i];
  }
}

// The parameter ends the test's name: Languages/StatsScreenshots.EveryPage/de.
INSTANTIATE_TEST_SUITE_P(Languages, StatsScreenshots, ::testing::Values("en", "de"),
                         [](const auto &info) { return std::string(info.param); });
