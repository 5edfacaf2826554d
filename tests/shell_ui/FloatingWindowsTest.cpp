// The main window's free-standing windows (undocked tabs, NFO viewers, the
// About window) hide when it is minimised and come back with it; a header
// fetched only to be read, and a decoded NFO file, open in viewers.
#include "../engine/QueueTestSupport.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/ui/NfoWindowList.h"
#include "shell/ui/TAboutform.h"
#include "shell/ui/TNFOform.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

class FloatingWindows : public ::testing::Test {
protected:
  void SetUp() override {
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &options;
    form = std::make_unique<TZendrikMainForm>(parts);
    form->show();
  }
  void TearDown() override {
    form->nfoWindows()->closeAll();
    form.reset();
  }

  TOptions options;
  QueueModel queue;
  LogModel log;
  std::unique_ptr<TZendrikMainForm> form;
};

TEST_F(FloatingWindows, HideAndShowWithTheMainWindow) {
  TNFOform *viewer = form->nfoWindows()->open("a.nfo", "text", true);
  QWidget *undocked = form->UndockTab("log_tabsheet");
  ASSERT_NE(undocked, nullptr);
  auto *about = new TAboutform(form.get());
  about->show();
  ASSERT_TRUE(viewer->isVisible());
  ASSERT_TRUE(undocked->isVisible());

  form->MinimizeToTray(false); // a plain minimise
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_FALSE(undocked->isVisible());
  EXPECT_FALSE(about->isVisible());
  form->trayiconDblClick(); // the window back
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(undocked->isVisible());
  EXPECT_TRUE(about->isVisible());

  // A window closed while hidden does not come back, nor break the return.
  form->HideFloatingWindows();
  delete about;
  form->ShowFloatingWindows();
  EXPECT_TRUE(viewer->isVisible());
}

TEST_F(FloatingWindows, ModalDialogStaysOpenAcrossAMinimise) {
  QDialog question(form.get());
  bool wasVisible = false;
  QTimer::singleShot(0, &question, [&] {
    form->MinimizeToTray(false);
    wasVisible = question.isVisible();
    question.accept();
  });
  EXPECT_EQ(question.exec(), QDialog::Accepted);
  EXPECT_TRUE(wasVisible);
  form->trayiconDblClick();
  EXPECT_FALSE(question.isVisible()); // not shown again once answered
}

TEST_F(FloatingWindows, HeaderTextAndDecodedNfoOpenInViewers) {
  form->ShowHeaderText("Holiday.nfo", "header text");
  ASSERT_EQ(form->nfoWindows()->windows().size(), 1);
  TNFOform *viewer = form->nfoWindows()->windows().first();
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Holiday.nfo"));
  EXPECT_EQ(viewer->text(), QStringLiteral("header text"));
  EXPECT_TRUE(viewer->HideSave); // the queue's preview

  QTemporaryDir dir;
  QFile file(dir.filePath("Release.NFO"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xDB\xDB Release \xDB\xDB");
  file.close();
  form->OpenDecodedFile(file.fileName());
  ASSERT_EQ(form->nfoWindows()->windows().size(), 2);
  EXPECT_EQ(form->nfoWindows()->windows().last()->text(), QStringLiteral("██ Release ██"));

  // A file that is gone gives a warning, not a viewer.
  form->OpenDecodedFile(dir.filePath("gone.nfo"));
  EXPECT_EQ(form->nfoWindows()->windows().size(), 2);
  QMessageBox *warning = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
      warning = box;
    }
  }
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->text().contains(QStringLiteral("gone.nfo")));
  warning->close();
}
