#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// A desktop on the X server the tests run on (xvfb-run): an openbox window
// manager of the test's own, windows found with xdotool, their stacking read
// with xprop and their pictures with ImageMagick's import. available() is false off X or without
// those tools; the caller then skips.
class X11Desktop {
public:
  // The one desktop of the test program: its window manager runs until the
  // X server ends (each new manager would have to wait for the last to go).
  static X11Desktop &shared() {
    static auto *desktop = new X11Desktop;
    return *desktop;
  }

  X11Desktop() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        qEnvironmentVariableIsEmpty("DISPLAY")) {
      return;
    }
    for (const char *tool : {"openbox", "xdotool", "xprop"}) {
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
        return;
      }
    }
    // A manager that ran before leaves its check window's id on the root;
    // this one is up once the id is its own.
    const QByteArray before = managerCheck();
    m_wm.setProgram(QStringLiteral("openbox"));
    m_wm.setArguments({QStringLiteral("--sm-disable")});
    m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_wm.start();
    if (!m_wm.waitForStarted(5000)) {
      return;
    }
    for (int tries = 0; tries < 200 && !m_available; ++tries) {
      const QByteArray now = managerCheck();
      m_available = now.contains("window id") && now != before;
      if (!m_available) {
        pause(50);
      }
    }
  }
  ~X11Desktop() {
    if (m_wm.state() != QProcess::NotRunning) {
      m_wm.terminate();
      if (!m_wm.waitForFinished(5000)) {
        m_wm.kill();
        m_wm.waitForFinished(2000);
      }
    }
  }
  X11Desktop(const X11Desktop &) = delete;
  X11Desktop &operator=(const X11Desktop &) = delete;

  bool available() const { return m_available; }

  // The client windows from bottom to top (_NET_CLIENT_LIST_STACKING).
  QList<quint64> stacking() {
    const QByteArray out =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> ids;
    const int hash = out.indexOf('#');
    if (hash < 0) {
      return ids;
    }
    for (const QByteArray &part : out.mid(hash + 1).split(',')) {
      bool ok = false;
      const quint64 id = part.trimmed().toULongLong(&ok, 16);
      if (ok) {
        ids << id;
      }
    }
    return ids;
  }

  // The top-level window with exactly this title, 0 while there is none.
  quint64 windowNamed(const QString &title) {
    const QByteArray out =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                        QLatin1Char('^') + title + QLatin1Char('$')});
    return out.split('\n').value(0).trimmed().toULongLong();
  }

  // How many colours the window shows (a blank window shows one or two).
  // Brings the window above the others: a window under another one reads
  // back as black from the X server, whatever it painted.
  void raise(quint64 window) {
    run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), QString::number(window)});
  }

  int coloursOf(quint64 window) {
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) {
      return -1;
    }
    return run(QStringLiteral("import"),
               {QStringLiteral("-window"), QString::number(window), QStringLiteral("-format"),
                QStringLiteral("%k"), QStringLiteral("info:")})
        .trimmed()
        .toInt();
  }

  static void pause(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

private:
  static QByteArray managerCheck() {
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  }

  // Runs a tool to its end with the event loop going; its standard output.
  static QByteArray run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
  }

  QProcess m_wm;
  bool m_available = false;
};
