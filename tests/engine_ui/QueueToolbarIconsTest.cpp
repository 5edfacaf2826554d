// The queue's toolbars show the icon theme's pictures: every button has an
// icon, and none is one of the widget style's own.
#include "QueueViewFixture.h"
#include "support/StyleIcons.h"

#include <QToolBar>
#include <QWidgetAction>

namespace {

using QueueToolbarIcons = QueueViewFixture;

TEST_F(QueueToolbarIcons, EveryButtonHasAThemeIconNeverAStyleOne) {
  QStringList missing;
  QStringList styleIcons;
  const QList<QToolBar *> bars = view->findChildren<QToolBar *>();
  ASSERT_GE(bars.size(), 2); // the commands and the filter
  for (QToolBar *bar : bars) {
    for (QAction *a : bar->actions()) {
      if (a->isSeparator() || qobject_cast<QWidgetAction *>(a)) {
        continue; // the filter box is a widget, not a button
      }
      if (a->icon().isNull()) {
        missing << a->objectName();
      } else if (styleicons::isStyleIcon(a->icon())) {
        styleIcons << a->objectName();
      }
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(QStringLiteral(", ")));
  EXPECT_TRUE(styleIcons.isEmpty()) << qPrintable(styleIcons.join(QStringLiteral(", ")));
  // The filter's switch shows which way it filters.
  auto *toggle = view->findChild<QAction *>(QStringLiteral("dq_filtertoggle"));
  ASSERT_NE(toggle, nullptr);
  const QImage including = styleicons::pictureOf(toggle->icon());
  toggle->trigger();
  EXPECT_NE(styleicons::pictureOf(toggle->icon()), including);
}

} // namespace
