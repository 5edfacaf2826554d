// The text the task bar shows for the running program (the main window's
// icon name): with "Show ETA/speed info on taskbar" the speed and ETA the
// window title carries, without it the program's title alone. On a real X
// server the window's _NET_WM_ICON_NAME is read back as a task bar reads it.
// The tray icon's tool tip holds the same facts on lines of their own.
#include "ProgramFixture.h"
#include "shell/MainTimer.h"
#include "shell/ProgramIdentity.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSystemTrayIcon>

namespace {

// The icon name the X server holds for the window; empty off X or without
// xprop.
QString xIconName(const QWidget &window) {
  const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
  if (QGuiApplication::platformName() != QLatin1String("xcb") || xprop.isEmpty()) {
    return {};
  }
  QProcess process;
  process.start(xprop, {QStringLiteral("-id"), QString::number(window.winId()),
                        QStringLiteral("_NET_WM_ICON_NAME")});
  process.waitForFinished(testWaitMs(5000));
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= \"(.*)\"")).match(out);
  return m.hasMatch() ? m.captured(1) : QString();
}

struct TaskbarCase {
  const char *name;
  bool infoOnTaskbar;
};

class TaskbarText : public ProgramFixture, public ::testing::WithParamInterface<TaskbarCase> {};

TEST_P(TaskbarText, FollowsTheWindowTitleOnlyWhenAsked) {
  NewsServerProcess server;
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {1});
  writeSettings(QByteArray("[Basic]\r\nShowInfoInApplicationsCaption=1\r\nShowInfoInTaskbar=") +
                (GetParam().infoOnTaskbar ? "1" : "0") + "\r\n[UIMisc]\r\nPromptForName=0\r\n");
  start();
  const QString title = programTitleAndVersion();
  ASSERT_TRUE(spinUntil([&] { return window->windowIconText() == title; }, 3000))
      << qPrintable(window->windowIconText());

  runtime->setConnected(true);
  ASSERT_TRUE(spinUntil([&] { return window->windowTitle() != title; }, 3000));
  const QString withInfo = window->windowTitle();
  EXPECT_TRUE(withInfo.startsWith(title + QStringLiteral(" - "))) << qPrintable(withInfo);
  EXPECT_TRUE(withInfo.contains(runtime->mainTimer().SpeedText)) << qPrintable(withInfo);
  // The tray icon's tool tip: the title, the speed and the time left, each
  // on a line of its own.
  const QStringList tip = window->trayicon()->toolTip().split(QLatin1Char('\n'));
  ASSERT_EQ(tip.size(), 3) << qPrintable(window->trayicon()->toolTip());
  EXPECT_EQ(tip[0], title);
  EXPECT_FALSE(window->trayicon()->toolTip().contains(QLatin1Char('\r')));
  // Two more seconds: the text stays what it should be.
  QTest::qWait(2100);
  EXPECT_EQ(window->windowIconText(), GetParam().infoOnTaskbar ? window->windowTitle() : title);
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    EXPECT_EQ(xIconName(*window), window->windowIconText());
  }
}

INSTANTIATE_TEST_SUITE_P(Program, TaskbarText,
                         ::testing::Values(TaskbarCase{"InfoOnTaskbar", true},
                                           TaskbarCase{"TitleOnly", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
