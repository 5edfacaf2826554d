#include "shell/ui/ApplicationTitle.h"

#include <QString>
#include <QWidget>

void SetApplicationTitle(QWidget *window, const QString &text) {
  // Setting the same text again would still rewrite the window's property.
  if (window == nullptr || text.isEmpty() || window->windowIconText() == text) {
    return;
  }
  window->setWindowIconText(text);
}
