// The statistics window comes from its plugin, loaded at its first open:
// without the plugin the Stats button says why in a box; with it, the
// window opens once and is raised when asked again.
#include "app/StatsWindowLauncher.h"

#include "StatsWindows.h"
#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"

#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QList<QMessageBox *> shownBoxes() {
  QList<QMessageBox *> found;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
      found << box;
    }
  }
  return found;
}

TEST(StatsWindowLauncher, WithoutThePluginTheButtonSaysWhyInABox) {
  QWidget owner;
  int asked = 0;
  StatsWindowLauncher launcher({}, &owner, [&asked](QString *error) -> StatsWindowFactory * {
    ++asked;
    *error = QStringLiteral("zendrik_stats_window.so: no such file");
    return nullptr;
  });
  EXPECT_EQ(launcher.open(), nullptr);
  const QList<QMessageBox *> boxes = shownBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.first()->text(),
            FormatText(LangText(LangConst::stats_no_window),
                       {QStringLiteral("zendrik_stats_window.so: no such file")}));
  EXPECT_TRUE(shownStatsWindows().isEmpty());
  delete boxes.first();
  // Asked again at the next press: the plugin may have come meanwhile.
  EXPECT_EQ(launcher.open(), nullptr);
  EXPECT_EQ(asked, 2);
  qDeleteAll(shownBoxes());
}

TEST(StatsWindowLauncher, ThePluginBuiltWithTheProgramMakesTheWindow) {
  QString error;
  ASSERT_NE(StatsWindowLauncher::plugin(&error), nullptr) << qPrintable(error);
}

} // namespace
