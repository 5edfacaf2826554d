#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QLineEdit;

// The keys and clicks of a search tab's text boxes: Enter runs the box's
// command and is swallowed, a double click empties the box.
class SearchBoxKeys : public QObject {
public:
  explicit SearchBoxKeys(QObject *parent) : QObject(parent) {}
  // box: a line edit (also a combo box's); onEnter empty: Enter passes.
  void watch(QLineEdit *box, std::function<void()> onEnter = {});

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QHash<QObject *, std::function<void()>> m_enter;
};
