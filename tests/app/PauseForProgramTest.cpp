// The timed pause in the running program: "Pause for" holds the downloads,
// the status bar shows no speed and an unknown time left while they are
// held, and "Disable" lets them go again.
#include "../engine/QueueTestSupport.h"
#include "ProgramFixture.h"
#include "engine/queue/QueueModel.h"
#include "shell/MainTimer.h"

#include <QAction>

namespace {

using PauseForProgram = ProgramFixture;

TEST_F(PauseForProgram, DisableResumesAndPausedShowsNoSpeedNorTime) {
  writeSettings();
  start();
  QueueModel &queue = runtime->engine().queue();
  queuetest::addCollection(queue, "Large", 4, 50, 500'000);
  queue.QueueRemainingBytes = 100'000'000;
  MainTimer &timer = runtime->mainTimer();
  ASSERT_TRUE(spinUntil([&] { return !timer.EtaText.isEmpty(); }, 3000));
  const QString unknown = timer.EtaText; // nothing received yet
  ASSERT_TRUE(receiveSteadily(3000, [&] { return timer.EtaText != unknown; }));
  ASSERT_FALSE(timer.SpeedText.isEmpty());

  QAction *fiveMinutes = window->findChild<QAction *>(QStringLiteral("pausefor_5"));
  QAction *disable = window->findChild<QAction *>(QStringLiteral("pausefor_0"));
  ASSERT_NE(fiveMinutes, nullptr);
  ASSERT_NE(disable, nullptr);
  fiveMinutes->trigger();
  ASSERT_TRUE(runtime->pauseDown());
  // Parts still arrive, as the last requests of a pause are answered.
  EXPECT_TRUE(receiveSteadily(3000, [&] { return timer.EtaText == unknown; }))
      << qPrintable(timer.EtaText);
  EXPECT_TRUE(timer.SpeedText.isEmpty()) << qPrintable(timer.SpeedText);

  disable->trigger();
  EXPECT_FALSE(runtime->mainTimer().Pause.TimedPauseActive);
  EXPECT_FALSE(runtime->pauseDown());
  EXPECT_TRUE(receiveSteadily(3000, [&] { return timer.EtaText != unknown; }));
  EXPECT_FALSE(timer.SpeedText.isEmpty());

  // A pause by hand is not the timed pause's to end.
  window->action(QStringLiteral("mtb_pause_button"))->trigger();
  ASSERT_TRUE(runtime->pauseDown());
  disable->trigger();
  EXPECT_TRUE(runtime->pauseDown());
}

} // namespace
