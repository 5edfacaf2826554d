#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;

// The tree autofocus: while it is on, a list of the main window (or of one of
// its undocked tabs) takes the focus as soon as the mouse comes over it,
// without a click. It watches the application's mouse events, so lists of
// tabs made later follow as well.
class TreeAutofocus : public QObject {
  Q_OBJECT
public:
  explicit TreeAutofocus(QWidget *window);
  ~TreeAutofocus() override;

  void setEnabled(bool on);
  bool isEnabled() const { return m_enabled; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The list whose viewport this is, when it belongs to the window and is
  // not a drop-down or completer list.
  QAbstractItemView *listOf(QObject *viewport) const;

  QPointer<QWidget> m_window;
  bool m_enabled = false;
};
