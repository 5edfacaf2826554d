#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QWidget;
class VersionCheck;
struct VersionAnswer;
struct TOptions;

// The toolbar's Version? button: pressing it asks the version service
// (through ask, which also serves the daily check); the button stays down
// while the request runs, and its caption tells the answer: "Version?" when
// none came, "Error!" when it could not be read, "Current", or the newer
// version "vA.B.C", which is also announced in a message box unless the
// user turned such notices off there. A click that brings no version is
// answered with a box that says why.
class VersionButton : public QObject {
  Q_OBJECT
public:
  VersionButton(QAction *button, VersionCheck &check, TOptions &options, QWidget *window,
                std::function<void()> ask);

  // What follows the notice of a newer version once it is closed.
  void setAfterNotice(std::function<void()> after) { m_afterNotice = std::move(after); }

  // The message box of the last newer version (null when none is open).
  QWidget *notice() const { return m_notice; }

private:
  void showAnswer(const VersionAnswer &answer);
  // A box that says why the check asked for by a click gave no version.
  void showFailure(const QString &text);

  QAction *m_button;
  VersionCheck &m_check;
  TOptions &m_options;
  QWidget *m_window;
  QPointer<QWidget> m_notice;
  std::function<void()> m_afterNotice;
  bool m_clicked = false; // the running check was asked for by the button
};
