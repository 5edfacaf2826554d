#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

// A window manager (openbox) on the X server the test runs on, for as long
// as it lives, and what the X tools say about a window: its place, its
// frame and its state. Everything is empty or false where there is no X
// server, no openbox or no X tools (the caller skips then).
class WindowManager {
public:
  WindowManager() = default;
  WindowManager(const WindowManager &) = delete;
  WindowManager &operator=(const WindowManager &) = delete;
  ~WindowManager() {
    if (m_openbox.state() != QProcess::NotRunning) {
      m_openbox.terminate();
      if (!m_openbox.waitForFinished(3000)) {
        m_openbox.kill();
        m_openbox.waitForFinished(3000);
      }
    }
  }

  // Why the desktop cannot be had here; empty when it can.
  static QString missing() {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qEnvironmentVariableIsEmpty("DISPLAY")) {
      return QStringLiteral("needs an X server (QT_QPA_PLATFORM=xcb)");
    }
    for (const char *tool : {"openbox", "xdotool", "xprop", "xwininfo"}) {
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
        return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
      }
    }
    return {};
  }

  // Starts openbox and waits until it manages the screen.
  bool start() {
    m_openbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted(5000)) {
      return false;
    }
    for (QElapsedTimer waited; !waited.isValid() || waited.elapsed() < 10000; QThread::msleep(50)) {
      if (!waited.isValid()) {
        waited.start();
      }
      if (tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) {
        return true;
      }
    }
    return false;
  }

  static QString tool(const char *program, const QStringList &arguments) {
    QProcess p;
    p.start(QString::fromLatin1(program), arguments);
    if (!p.waitForFinished(5000)) {
      p.kill();
      p.waitForFinished(1000);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // The screen's size.
  static QRect screen() {
    const QString info = tool("xwininfo", {"-root"});
    return QRect(0, 0, number(info, "Width:"), number(info, "Height:"));
  }

  // The viewable top-level window of that process whose name holds `name`;
  // 0 when there is none.
  static qulonglong windowOf(qint64 pid, const QString &name) {
    const QStringList ids =
        tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", name})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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

private:
  static int number(const QString &info, const char *label) {
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(QString::fromLatin1(label)) +
                           QStringLiteral("\\s*(-?\\d+)"))
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  QProcess m_openbox;
};
