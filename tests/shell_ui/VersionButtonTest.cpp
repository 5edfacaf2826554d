/*
 * Drives a version button through real HTTPS requests to a loopback server and checks its caption,
 * its new-version notice and its failure boxes. Each test sets the server's answer, triggers the
 * action and runs the event loop until the check is no longer running. The fixture owns the whole
 * chain from server to button, and the button's callback starts the same check object that the
 * tests wait on.
 */
#include "shell/ui/VersionButton.h"

#include "foundation/HttpClient.h"
#include "foundation/Options.h"
#include "shell/VersionCheck.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The button against a loopback version service of the test's own CA.
class VersionButtonTest : public ::testing::Test {
protected:
  // The server has to be started first, since its certificate path and base URL are used by the
  // lines after it.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    qputenv("SSL_CERT_FILE", server.caCertificatePath().toLocal8Bit());
    check.setServiceAddress(server.baseUrl());
    button.setText("Version?");
  }
  void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

  // Clicks the button and waits for the answer's caption.
  void click() {
    action->trigger();
    // Tested before the event loop runs again, so the request has had no chance to finish and
    // release the button.
    EXPECT_TRUE(action->isChecked()) << "down while the request runs";
    (void)QTest::qWaitFor([&] { return !check.VersionCheckRunning(); }, testWaitMs(10'000));
  }

  // Declaration order matters: versionButton takes references to the members above it, so it is
  // built last and destroyed first.
  LoopbackHttpsServer server;
  HttpClient client;
  VersionCheck check{client};
  TOptions options;
  QWidget window;
  QAction button{&window};
  QAction *action = &button;
  VersionButton versionButton{&button, check, options, &window, [this] { check.start(); }};
};

} // namespace

TEST_F(VersionButtonTest, CaptionTellsTheAnswer) {
  const struct {
    int status;
    QByteArray body;
    QString caption;
  } cases[] = {{200, "0.39.23", "Current"}, {200, "0.39", "Error!"}, {500, "1.0.0", "Version?"}};
  // The cases share one button, so the last one starts from "Error!" and shows that a 500 puts
  // "Version?" back.
  for (const auto &c : cases) {
    server.answer("/rest/version/", c.status, c.body);
    click();
    EXPECT_EQ(button.text(), c.caption) << c.body.constData();
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(versionButton.notice(), nullptr);
  }
}

TEST_F(VersionButtonTest, NewerVersionIsAnnouncedUntilTurnedOff) {
  server.answer("/rest/version/", 200, "0.40.0");
  click();
  EXPECT_EQ(button.text(), "v0.40.0");
  auto *box = qobject_cast<QMessageBox *>(versionButton.notice());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), "New version");
  EXPECT_EQ(box->text(), "Zendrik 0.40.0 released.\r\nYou can grab it via Holvane website.");
  ASSERT_NE(box->checkBox(), nullptr);
  EXPECT_FALSE(box->checkBox()->isChecked());
  box->checkBox()->setChecked(true);
  box->button(QMessageBox::Ok)->click();
  EXPECT_FALSE(options.NewVersion);
  // Lets the event loop finish with the closed box before the second click.
  QTest::qWait(50);
  click();
  EXPECT_EQ(button.text(), "v0.40.0");
  EXPECT_EQ(versionButton.notice(), nullptr) << "no notice once turned off";
  // Both clicks reached the server: turning the notice off silences the box, not the request.
  EXPECT_EQ(server.targets().size(), 2);
}

namespace {

// The texts of the version check's failure boxes open on the window.
QStringList failureBoxes(QWidget &window) {
  QStringList texts;
  for (auto *box : window.findChildren<QMessageBox *>(QStringLiteral("versioncheck_message"))) {
    // Skips boxes already closed but not yet deleted, so each text is collected once.
    if (box->isVisible()) {
      texts << box->text();
      box->close();
    }
  }
  QTest::qWait(10); // the closed boxes are deleted
  return texts;
}

} // namespace

TEST_F(VersionButtonTest, ClickThatBringsNoVersionSaysWhyInABox) {
  const struct {
    const char *address; // empty: the test's server
    int status;
    QByteArray body;
    QString says;
    bool whole; // the whole text; else its beginning, the network's reason after it
  } cases[] = {
      {"", 500, "1.0.0", "The version check failed: HTTP status 500", true},
      {"", 200, "0.39", "The version check failed: the answer is no version number", true},
      {"https://127.0.0.1:1/", 0, {}, "The version check failed: ", false}, // offline
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    check.setServiceAddress(*c.address ? QString::fromLatin1(c.address) : server.baseUrl());
    server.answer("/rest/version/", c.status, c.body);
    click();
    const QStringList boxes = failureBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    if (c.whole) {
      EXPECT_EQ(boxes.first(), c.says);
    } else {
      EXPECT_TRUE(boxes.first().startsWith(c.says)) << qPrintable(boxes.first());
      EXPECT_GT(boxes.first().size(), c.says.size()) << "the reason is named";
    }
  }
  // The daily check asks without a click: no box.
  check.setServiceAddress(server.baseUrl());
  server.answer("/rest/version/", 500, "");
  // Were no request started, the wait would end at once and the missing box would prove nothing.
  ASSERT_TRUE(check.start());
  (void)QTest::qWaitFor([&] { return !check.VersionCheckRunning(); }, testWaitMs(10'000));
  EXPECT_TRUE(failureBoxes(window).isEmpty());
  // No service to ask: said at once.
  check.setServiceAddress(QString());
  // Triggered directly because click() expects the button to stay down during a request, and here
  // the box must appear without waiting.
  action->trigger();
  EXPECT_EQ(failureBoxes(window), QStringList{"No address of the version service is set."});
}
