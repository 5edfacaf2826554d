// The warnings the running program defers to its event loop reach the
// window: the low-quota warning of the download results, and the damaged
// collection paused by post-processing (each its own box), and the notice
// of a spent download volume.
#include "ProgramFixture.h"
#include "engine/DownloadResults.h"
#include "engine/queue/QueueModel.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

namespace {

QStringList shownWarnings() {
  QStringList texts;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    auto *box = qobject_cast<QMessageBox *>(w);
    if (box != nullptr && box->isVisible() &&
        box->objectName() == QLatin1String("DeferredWarningDialog")) {
      texts << box->text();
    }
  }
  return texts;
}

} // namespace

using DeferredWarningsProgram = ProgramFixture;

TEST_F(DeferredWarningsProgram, LowQuotaAndDamagedCollectionWarningsShow) {
  writeServers(1, {1});
  writeSettings();
  start();
  const QString nzb = home.filePath("Holiday.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, {{41, 200'000, 100'000, "Holiday.part1.rar"}}));
  runtime->processcmdlineparametars({"zendrik", nzb});
  ASSERT_TRUE(spinUntil([&] { return runtime->engine().queue().collectionCount() == 1; }, 10000));
  const QString id = runtime->engine().queue().collection(0)->Id;

  runtime->engine().results().SetRemainingQuota(100'000'000'000); // as the provider answered
  runtime->engine().results().CountDownQuota(95'000'000'000);     // below 10 GB left
  runtime->engine().queue().PauseCollectionById(id);
  ASSERT_TRUE(spinUntil([] { return shownWarnings().size() == 2; }, 5000))
      << qPrintable(shownWarnings().join(" | "));
  const QStringList texts = shownWarnings();
  EXPECT_TRUE(texts.filter(QStringLiteral("less then 10GB")).size() == 1)
      << qPrintable(texts.join(" | "));
  const QStringList damaged = texts.filter(QStringLiteral("damaged"));
  ASSERT_EQ(damaged.size(), 1);
  EXPECT_TRUE(damaged[0].startsWith(runtime->engine().queue().collection(0)->Name))
      << qPrintable(damaged[0]);
  EXPECT_EQ(runtime->engine().queue().collection(0)->State, CollectionPaused);
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
      box->close();
    }
  }
}

// Two connections refused for a spent download volume: Connect is released
// and the user is told once; a new Connect may tell again.
TEST_F(DeferredWarningsProgram, SpentVolumeGivesOneNoticeAndReleasesConnect) {
  NewsServerProcess server;
  server.addFault(QStringLiteral("volume"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2}, QStringLiteral("user"), QStringLiteral("secret"));
  writeSettings();
  QStringList errors;
  start([&errors](ZendrikRuntime &rt) {
    rt.setErrorBox([&errors](const QString &text) { errors << text; });
  });
  action("mtb_connect_button")->trigger();
  ASSERT_TRUE(spinUntil([&] { return !errors.isEmpty(); }, 15000));
  EXPECT_TRUE(spinUntil([&] { return !runtime->connected(); }, 5000));
  spinFor(1500); // the second refusal adds nothing
  ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join(" | "));
  EXPECT_TRUE(errors[0].startsWith(QStringLiteral("You have spent your download volume")))
      << qPrintable(errors[0]);
  EXPECT_TRUE(errors[0].endsWith(QStringLiteral("user portal."))) << qPrintable(errors[0]);
  EXPECT_FALSE(action("mtb_connect_button")->isChecked());

  action("mtb_connect_button")->trigger(); // reconnecting arms the notice again
  ASSERT_TRUE(spinUntil([&] { return errors.size() == 2; }, 15000));
}
