// The window icon during a repair or an extraction, and back when idle.
#include "shell/ui/BusyIndication.h"

#include "shell/TaskbarProgress.h"
#include "shell/ui/TrayIconImages.h"

#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Compares a window's icon before, during and after busy display. Icons are turned into 16x16
// images of one pixel format first, because QIcon has no equality operator of its own.
QImage pictureOf(const QIcon &icon) {
  return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(BusyIndication, WindowIconFollowsThePostProcessing) {
  QWidget window;
  QPixmap own(16, 16);
  own.fill(Qt::blue);
  window.setWindowIcon(QIcon(own));
  // Taken before anything is shown, so the last check can tell that an empty picture name brings
  // back this blue icon, not a blank one.
  const QImage ownPicture = pictureOf(window.windowIcon());
  BusyIndication busy(&window, nullptr);
  TaskbarProgress taskbar;

  busy.show(QStringLiteral("OrangeZ16"), taskbar, 1);
  EXPECT_TRUE(busy.busyIconShown());
  EXPECT_EQ(pictureOf(window.windowIcon()), pictureOf(TrayIconImage("OrangeZ16", 0)));
  busy.show(QStringLiteral("PurpleZ16"), taskbar, 1);
  EXPECT_EQ(pictureOf(window.windowIcon()), pictureOf(TrayIconImage("PurpleZ16", 0)));
  busy.show(QString(), taskbar, 1);
  EXPECT_FALSE(busy.busyIconShown());
  EXPECT_EQ(pictureOf(window.windowIcon()), ownPicture);
}
