#include "shell/ui/ToolbarExtensionRoom.h"

#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

namespace {

const char *const LeastHeight = "zendrikLeastHeight"; // the bar's own least height

} // namespace

void KeepRoomForToolbarExtension(QToolBar *bar) {
  auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
  if (!extension) {
    return;
  }
  // The extension opens at once, not in steps, so its height is known.
  if (auto *window = qobject_cast<QMainWindow *>(bar->parentWidget())) {
    window->setAnimated(false);
  }
  QObject::connect(extension, &QToolButton::toggled, bar, [bar](bool open) {
    if (!open) {
      const QVariant own = bar->property(LeastHeight);
      if (own.isValid()) {
        bar->setMinimumHeight(own.toInt());
        bar->setProperty(LeastHeight, QVariant());
      }
      return;
    }
    // The bar takes its rows' height once the extension is laid out.
    QTimer::singleShot(0, bar, [bar] {
      if (!bar->property(LeastHeight).isValid()) {
        bar->setProperty(LeastHeight, bar->minimumHeight());
      }
      bar->setMinimumHeight(bar->height());
    });
  });
}
