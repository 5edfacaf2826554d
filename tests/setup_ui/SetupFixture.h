#pragma once

#include "../app/ProgramFixture.h"
#include "foundation/Categories.h"
#include "foundation/ConfigFile.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "setup/ui/SetupDialog.h"
#include "setup/ui/SetupWindows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

// Types into a field of the dialog as the user would, replacing its text.
inline void type(QWidget *dialog, const char *name, const QString &text) {
  auto *edit = dialog->findChild<QLineEdit *>(name);
  ASSERT_NE(edit, nullptr) << name;
  edit->clear();
  QTest::keyClicks(edit, text);
}

// The running program with its options dialog: the Setup button opens it.
class SetupFixture : public ProgramFixture {
protected:
  // The program's records start empty, and the texts English, in every
  // test of the process.
  void startProgram(const QByteArray &settings = {}) {
    LanguageManager.setProgramFolder(QString());
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    ResetLangConsts();
    Options = TOptions{};
    Servers.clear();
    Categories.clear();
    writeSettings(settings);
    start();
    windows = new SetupWindows(*runtime, *window);
  }

  // Posted work done and closed windows freed.
  static void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  SetupDialog *openSetup() {
    action("mtb_setup_button")->trigger();
    QCoreApplication::processEvents();
    return windows->dialog();
  }

  template <typename T> T *control(SetupDialog *dialog, const char *name) {
    T *found = dialog->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // The settings as the next start reads them.
  TOptions savedSettings() const {
    TOptions read;
    ConfigFile(read).CFG_load(misc() + "/config.zdk");
    return read;
  }

  QByteArray configBytes() const {
    QFile file(misc() + "/config.zdk");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  SetupWindows *windows = nullptr;
};
