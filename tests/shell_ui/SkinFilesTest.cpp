// The skin files of the program's "skins" folder join the main window's
// skins: one named like a built-in skin (letter case aside) takes its place,
// the others follow in name order, and choosing one gives its colours.
#include "engine/queue/QueueModel.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The main window with the skin files of that folder.
class SkinFiles : public ::testing::Test {
protected:
  std::unique_ptr<TZendrikMainForm> form(const QString &skinFolder) {
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &options;
    parts.SkinFolder = skinFolder;
    return std::make_unique<TZendrikMainForm>(parts);
  }

  TOptions options;
  QueueModel queue;
  LogModel log;
};

TEST_F(SkinFiles, AFileReplacesTheBuiltInSkinOfItsNameAndOthersFollow) {
  QTemporaryDir skins;
  writeFileOrFail(skins.filePath("ocean.skn"), "[Skin]\r\nWindow=#103050\r\nText=#f0f0f0\r\n");
  writeFileOrFail(skins.filePath("WIN7.skn"), "[Skin]\r\nWindow=#204060\r\nBase=#fafaf0\r\n");
  writeFileOrFail(skins.filePath("Beach.skn"), "[Skin]\r\nWindow=#e0d0a0\r\n");
  writeFileOrFail(skins.filePath("readme.txt"), "not a skin");
  const auto window = form(skins.path());

  EXPECT_EQ(window->SkinNames(),
            QStringList({"LightBusiness", "WIN7", "Superiority", "Beach", "ocean"}));
  window->setSkinIndex(1);
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0x20, 0x40, 0x60));
  EXPECT_EQ(window->palette().color(QPalette::Base), QColor(0xfa, 0xfa, 0xf0));
  window->setSkinIndex(4);
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0x10, 0x30, 0x50));
  EXPECT_EQ(window->palette().color(QPalette::Text), QColor(0xf0, 0xf0, 0xf0));
}

TEST_F(SkinFiles, WithoutASkinsFolderTheBuiltInSkinsStay) {
  EXPECT_EQ(form(QStringLiteral("/nonexistent/skins"))->SkinNames(),
            QStringList({"LightBusiness", "Win7", "Superiority"}));
}

} // namespace
