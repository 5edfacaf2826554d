// Shutdown when done: it acts only when every condition holds, once (the
// button is released first), by the method; an aborted countdown does
// nothing; a refusal of the system is logged.
#include "shell/ShutdownWhenDone.h"

#include "foundation/Log.h"
#include "foundation/Options.h"
#include "support/LoggedTexts.h"

#include <gtest/gtest.h>

namespace {

// The answer is given inside request() itself, so a whole check, countdown and power call
// included, has finished when check() returns and the tests can read the calls straight away. An
// empty answer means accepted; any other text is the reason for the refusal.
struct FakePower : PowerControl {
  QStringList calls;
  bool refuse = false;
  void request(Action action, Answer answer) override {
    calls << (action == Action::PowerOff    ? "PowerOff"
              : action == Action::Hibernate ? "Hibernate"
                                            : "Suspend");
    answer(refuse ? QStringLiteral("not allowed") : QString());
  }
};

// The defaults meet every condition, so a test changes only what it is about. Releasing clears the
// same flag that shutdownDown() reports, which is how a second check finds the button up.
struct ShutdownHost : ShutdownWhenDoneHost {
  bool down = true;
  bool postIdle = true;
  qint64 remaining = 0;
  bool decIdle = true;
  bool setup = false;
  bool abort = false;
  QStringList calls;
  bool shutdownDown() const override { return down; }
  void releaseShutdown() override {
    down = false;
    calls << "release";
  }
  bool postProcessingIdle() const override { return postIdle; }
  qint64 queueRemainingBytes() const override { return remaining; }
  bool decoderIdle() const override { return decIdle; }
  bool setupOpen() const override { return setup; }
  void cleanup() override { calls << "cleanup"; }
  void askCountdown(const QString &caption, const QString &, const QString &abortText,
                    std::function<void(bool)> answer) override {
    calls << "countdown " + caption + " / " + abortText;
    // True means the user aborted. The answer comes at once, so no timer or event loop is needed.
    answer(abort);
  }
  void closeProgram() override { calls << "close"; }
};

TEST(ShutdownWhenDone, EachUnmetConditionHoldsTheAction) {
  struct TCase {
    const char *what;
    std::function<void(ShutdownHost &, bool &)> change;
    bool acts;
  };
  // The bytes left have a threshold, not a test for zero: 99 still lets the action run, 100 holds
  // it.
  const TCase cases[] = {
      {"all met", [](ShutdownHost &, bool &) {}, true},
      {"button up", [](ShutdownHost &h, bool &) { h.down = false; }, false},
      {"post-processing busy", [](ShutdownHost &h, bool &) { h.postIdle = false; }, false},
      {"100 bytes left", [](ShutdownHost &h, bool &) { h.remaining = 100; }, false},
      {"99 bytes left", [](ShutdownHost &h, bool &) { h.remaining = 99; }, true},
      {"decoder busy", [](ShutdownHost &h, bool &) { h.decIdle = false; }, false},
      {"new NZB in the watched folder", [](ShutdownHost &, bool &n) { n = true; }, false},
      {"options dialog open", [](ShutdownHost &h, bool &) { h.setup = true; }, false},
  };
  TOptions options;
  // Method 2 ends in a power request, so one entry in the fake's calls proves that the check
  // acted.
  options.ShutdownMethod = 2;
  for (const TCase &c : cases) {
    // Fresh for each case, because an action leaves the button up and would hold every later case.
    ShutdownHost host;
    FakePower power;
    bool newFromFolder = false;
    c.change(host, newFromFolder);
    ShutdownWhenDone(host, power, options).check(newFromFolder);
    EXPECT_EQ(power.calls.size(), c.acts ? 1 : 0) << c.what;
    EXPECT_EQ(host.calls.contains("release"), c.acts) << c.what;
  }
}

TEST(ShutdownWhenDone, MethodsActOnceAfterReleasingTheButton) {
  struct TCase {
    int method;
    bool abort;
    const char *calls;
    const char *power;
  };
  // Methods 0 to 2 go through the countdown, 3 closes without one, and 4 and -1 only release the
  // button. An empty power text means that no request was made.
  const TCase cases[] = {
      {0, false, "release,countdown Shutting down computer... / Abort", "PowerOff"},
      {1, false, "release,countdown Going into sleep mode... / Abort", "Hibernate"},
      {2, false, "release,countdown Going into sleep mode... / Abort", "Suspend"},
      {2, true, "release,countdown Going into sleep mode... / Abort", ""},
      {3, false, "release,close", ""},
      {4, false, "release", ""},
      {-1, false, "release", ""},
  };
  for (const TCase &c : cases) {
    TOptions options;
    options.ShutdownMethod = c.method;
    ShutdownHost host;
    host.abort = c.abort;
    FakePower power;
    ShutdownWhenDone check(host, power, options);
    check.check(false);
    check.check(false); // the button is up now: nothing more
    // Comparing the joined list checks order and number together: anything done by the second
    // check would lengthen it.
    EXPECT_EQ(host.calls.join(','), QString::fromLatin1(c.calls)) << c.method;
    EXPECT_EQ(power.calls.join(','), QString::fromLatin1(c.power)) << c.method;
    // Holds for the aborted case too, since the release comes before the countdown.
    EXPECT_FALSE(host.down);
  }
}

TEST(ShutdownWhenDone, CleanupRunsFirstWhenItIsTimed) {
  TOptions options;
  // Method 4 adds no step of its own after the release, so the list shows just where the cleanup
  // falls.
  options.ShutdownMethod = 4;
  options.AutoCleanupTime = 5;
  ShutdownHost host;
  FakePower power;
  ShutdownWhenDone(host, power, options).check(false);
  EXPECT_EQ(host.calls.join(','), "cleanup,release");
}

TEST(ShutdownWhenDone, RefusalOfTheSystemIsLoggedAndTheProgramRunsOn) {
  // The log queue is global; emptied here, it cannot offer a message left by an earlier test.
  LogQueue.clear();
  TOptions options;
  options.ShutdownMethod = 0;
  ShutdownHost host;
  FakePower power;
  power.refuse = true;
  ShutdownWhenDone(host, power, options).check(false);
  EXPECT_EQ(power.calls, QStringList{"PowerOff"});
  EXPECT_TRUE(takeLogged().contains("The system refused to power off: not allowed"));
  EXPECT_FALSE(host.down);
}

} // namespace
