#pragma once

#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// A window manager (openbox) on the X server the test runs on (xvfb-run),
// and what the X tools say about its windows: found with xdotool, their
// place, frame, state and stacking read with xwininfo and xprop, their
// pictures with ImageMagick's import. Everything is empty or false where
// there is no X server, no openbox or no X tools (the caller skips then).
class WindowManager {
public:
  // The one window manager of the test program: it runs until the program
  // ends (each new manager would have to wait for the last to go).
  static WindowManager &shared() {
    static auto *manager = new WindowManager;
    return *manager;
  }

  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;
  ~WindowManager() {
    if (m_openbox.state() != QProcess::NotRunning) {
      m_openbox.terminate();
      if (!m_openbox.waitForFinished(testWaitMs(5000))) {
        m_openbox.kill();
        m_openbox.waitForFinished(testWaitMs(2000));
      }
    }
  }

  // Why the desktop cannot be had here; empty when it can.
  static QString missing() {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qEnvironmentVariableIsEmpty("DISPLAY")) {
      return QStringLiteral("needs an X server (QT_QPA_PLATFORM=xcb)");
    }
    for (const char *program : {"openbox", "xdotool", "xprop", "xwininfo"}) {
      if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
        return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
      }
    }
    return {};
  }

  // True once openbox manages the screen.
  bool available() const { return m_available; }

  static QString tool(const QString &program, const QStringList &arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(testWaitMs(10000))) {
      p.kill();
      p.waitForFinished(testWaitMs(1000));
    }
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  static QString tool(const char *program, const QStringList &arguments) {
    return tool(QString::fromLatin1(program), arguments);
  }

  // The screen's size.
  static QRect screen() {
    const QString info = tool("xwininfo", {"-root"});
    return QRect(0, 0, number(info, "Width:"), number(info, "Height:"));
  }

  // The viewable top-level window of that process whose name holds `name`
  // (the largest where there are several); 0 when there is none.
  static qulonglong windowOf(qint64 pid, const QString &name) {
    return largest(windows({"--pid", QString::number(pid), "--name", name}));
  }

  // The viewable windows of that process that have a name, by id.
  static QList<qulonglong> windowsOf(qint64 pid) {
    QList<qulonglong> ids;
    for (const QString &id : windows({"--pid", QString::number(pid), "--name", "."})) {
      ids << id.toULongLong();
    }
    return ids;
  }

  // The window's title.
  static QString name(qulonglong window) {
    return tool("xdotool", {"getwindowname", QString::number(window)}).trimmed();
  }

  // The top-level window with exactly this title, 0 while there is none.
  static qulonglong windowNamed(const QString &title) {
    return tool("xdotool", {"search", "--name", QLatin1Char('^') + title + QLatin1Char('$')})
        .split(QLatin1Char('\n'))
        .value(0)
        .trimmed()
        .toULongLong();
  }

  // The client windows from bottom to top (_NET_CLIENT_LIST_STACKING).
  static QList<quint64> stacking() {
    const QString out = tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    QList<quint64> ids;
    const int hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0) {
      return ids;
    }
    for (const QString &part : out.mid(hash + 1).split(QLatin1Char(','))) {
      bool ok = false;
      const quint64 id = part.trimmed().toULongLong(&ok, 16);
      if (ok) {
        ids << id;
      }
    }
    return ids;
  }

  // The client area on the screen.
  static QRect clientRect(qulonglong window) {
    const QString info = tool("xwininfo", {"-id", QString::number(window)});
    return QRect(number(info, "Absolute upper-left X:"), number(info, "Absolute upper-left Y:"),
                 number(info, "Width:"), number(info, "Height:"));
  }

  // The frame the window manager put round it (left, top, right, bottom);
  // false while it has put none.
  static bool frameExtents(qulonglong window, QMargins *extents) {
    const QString text = tool("xprop", {"-id", QString::number(window), "_NET_FRAME_EXTENTS"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(text);
    if (!m.hasMatch()) {
      return false;
    }
    *extents = QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                        m.captured(4).toInt());
    return true;
  }

  // The window the window manager has made active (_NET_ACTIVE_WINDOW).
  static quint64 active() { return tool("xdotool", {"getactivewindow"}).trimmed().toULongLong(); }

  // The whole window with its frame; empty while it has no frame.
  static QRect frameRect(qulonglong window) {
    QMargins extents;
    if (!frameExtents(window, &extents)) {
      return {};
    }
    return clientRect(window).marginsAdded(extents);
  }

  // "Normal", "Iconic" or "Withdrawn" (the ICCCM state the window manager
  // keeps), empty when unknown.
  static QString state(qulonglong window) {
    const QString text = tool("xprop", {"-id", QString::number(window), "WM_STATE"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("window state: (\\w+)")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
  }

  // Brings the window above the others: a window under another one reads
  // back as black from the X server, whatever it painted.
  static void raise(qulonglong window) {
    tool("xdotool", {"windowraise", QString::number(window)});
  }

  // How many colours the window shows (a blank window shows one or two);
  // -1 without ImageMagick.
  static int coloursOf(qulonglong window) {
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) {
      return -1;
    }
    return tool("import", {"-window", QString::number(window), "-format", "%k", "info:"})
        .trimmed()
        .toInt();
  }

  // After the window manager has minimised a window of the test's own
  // process: Qt learns of it from the window manager's notice, and then reads
  // the state of that moment, so a restore made before the notice is read
  // leaves Qt sure the window is still minimised (seen with eight runs at
  // once). A user restores far later than this.
  static void letQtSeeTheMinimising() { pause(testWaitMs(500)); }

  // The event loop of the test's own process for that long (a user's pace,
  // not scaled).
  static void pause(int ms) { spinFor(ms); }

private:
  // Starts openbox and waits until it manages the screen: a manager that
  // ran before leaves its check window's id on the root, so this one is up
  // once the id is its own.
  WindowManager() {
    if (!missing().isEmpty()) {
      return;
    }
    const QString before = managerCheck();
    m_openbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted(testWaitMs(5000))) {
      return;
    }
    for (QElapsedTimer waited;
         !m_available && (!waited.isValid() || waited.elapsed() < testWaitMs(20000));) {
      if (!waited.isValid()) {
        waited.start();
      }
      const QString now = managerCheck();
      m_available = now.contains(QLatin1String("window id")) && now != before;
      if (!m_available) {
        pause(50);
      }
    }
  }

  // The viewable windows that meet all of the criteria (xdotool's default
  // is any one of them).
  static QStringList windows(const QStringList &criteria) {
    return tool("xdotool", QStringList{"search", "--all", "--onlyvisible"} + criteria)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  static QString managerCheck() { return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}); }

  static qulonglong largest(const QStringList &ids) {
    qulonglong best = 0;
    qint64 bestArea = 0;
    for (const QString &id : ids) {
      const QRect r = clientRect(id.toULongLong());
      if (qint64(r.width()) * r.height() > bestArea) {
        best = id.toULongLong();
        bestArea = qint64(r.width()) * r.height();
      }
    }
    return best;
  }

  static int number(const QString &info, const char *label) {
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(QString::fromLatin1(label)) +
                           QStringLiteral("\\s*(-?\\d+)"))
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  QProcess m_openbox;
  bool m_available = false;
};
