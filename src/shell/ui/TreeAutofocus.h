#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The tree autofocus: while it is on, a list of the main window takes the
// focus as soon as the mouse moves over it, without a click.
class TreeAutofocus : public QObject {
  Q_OBJECT
public:
  explicit TreeAutofocus(QWidget *window);

  // On: every list of the window (and of its undocked tabs) follows the
  // mouse; off: none does.
  void setEnabled(bool on);
  bool isEnabled() const { return m_enabled; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<QWidget> m_window;
  bool m_enabled = false;
};
