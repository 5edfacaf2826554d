// The icons of the main window on each skin: every toolbar button's and
// tab's icon, as drawn over its background, stands out from it, on the dark
// skin too, and a light skin brings the original icons back.
#include "../engine/QueueTestSupport.h"
#include "PlainMainForm.h"
#include "shell/ui/ShellSkins.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The share of the icon's ink (its opaque pixels, drawn over the background)
// whose lightness is far from the background's.
double contrastingShare(const QIcon &icon, const QColor &background) {
  QImage picture(24, 24, QImage::Format_ARGB32);
  picture.fill(background);
  QPainter painter(&picture);
  const QPixmap pixmap = icon.pixmap(QSize(24, 24));
  painter.drawPixmap(0, 0, pixmap);
  painter.end();
  const QImage alpha = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int ink = 0;
  int contrasting = 0;
  for (int y = 0; y < alpha.height(); ++y) {
    for (int x = 0; x < alpha.width(); ++x) {
      if (qAlpha(alpha.pixel(x, y)) < 160) {
        continue;
      }
      ++ink;
      contrasting +=
          qAbs(picture.pixelColor(x, y).lightness() - background.lightness()) > 70 ? 1 : 0;
    }
  }
  return ink == 0 ? 1.0 : double(contrasting) / ink;
}

TEST(SkinIcons, StandOutFromTheirBackgroundOnEverySkin) {
  TOptions options;
  PlainMainForm window(options);
  queuetest::addCollection(window.queue, QStringLiteral("Holiday"), 2, 3);
  TZendrikMainForm &form = *window.form;
  form.resize(1400, 800);
  form.show();
  QTabWidget *tabs = form.mainpagecontrol();
  const QIcon firstTabIcon = tabs->tabIcon(0);
  for (const int skin : {2, 0, 1, 2, 0}) {
    form.setSkinIndex(skin);
    QCoreApplication::processEvents();
    const QString name = form.SkinNames().at(skin);
    int icons = 0;
    for (QToolBar *bar : form.findChildren<QToolBar *>()) {
      for (QToolButton *button : bar->findChildren<QToolButton *>()) {
        if (button->icon().isNull()) {
          continue;
        }
        ++icons;
        const QColor background = button->palette().color(QPalette::Window);
        EXPECT_GT(contrastingShare(button->icon(), background), 0.3)
            << qPrintable(name) << " " << qPrintable(button->objectName()) << " "
            << qPrintable(button->toolTip());
      }
    }
    EXPECT_GT(icons, 10) << qPrintable(name);
    for (int i = 0; i < tabs->count(); ++i) {
      EXPECT_GT(contrastingShare(tabs->tabIcon(i), tabs->palette().color(QPalette::Window)), 0.3)
          << qPrintable(name) << " " << qPrintable(tabs->tabText(i));
    }
  }
  // The light skin shows the icons the window was made with.
  EXPECT_EQ(tabs->tabIcon(0).cacheKey(), firstTabIcon.cacheKey());
}

} // namespace
