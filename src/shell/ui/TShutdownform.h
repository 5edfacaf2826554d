#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;

// The countdown before the machine is powered off, hibernated or suspended:
// a message and the Abort button counting 15, 14 ... 0; the dialog closes
// by itself on the sixteenth tick (accepted: the action goes ahead) unless
// Abort (or Escape) rejects it. It has no title-bar buttons. Shown with
// open(), so the caller's timer tick returns while it counts.
class TShutdownform : public QDialog {
  Q_OBJECT
public:
  explicit TShutdownform(QWidget *owner = nullptr);

  QString Caption2;
  QString MessageText;
  QString AbortText;
  int SecondsLeft = 15;

  // One count; tests shorten it.
  void setTickInterval(int ms) { m_timer.setInterval(ms); }
  void UpdateAbortCaption();
  void CountdownTick();

  QLabel *messageLabel() const { return m_message; }
  QPushButton *abortButton() const { return m_abort; }

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void done(int result) override;

private:
  QLabel *m_message;
  QPushButton *m_abort;
  QTimer m_timer;
  bool m_started = false; // shown once: the count runs from then on
};
