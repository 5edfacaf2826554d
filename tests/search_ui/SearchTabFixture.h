#pragma once

#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/SkinColors.h"
#include "search/ui/SearchTabHost.h"
#include "shell/ui/NfoWindowList.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateHome.h"
#include "support/TestWaits.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>

// Where the text of each column of a result list's first row stands, as
// the list is asked (0: the list's default, 1: right, 2: centred).
inline QList<int> columnAlignments(const QAbstractItemModel *m) {
  QList<int> out;
  for (int c = 0; c < m->columnCount(); ++c) {
    const QVariant a = m->index(0, c).data(Qt::TextAlignmentRole);
    out << (!a.isValid()                                          ? 0
            : a.toInt() == int(Qt::AlignRight | Qt::AlignVCenter) ? 1
            : a.toInt() == int(Qt::AlignCenter)                   ? 2
                                                                  : -1);
  }
  return out;
}

// Whether a tab's status line shows `expected`: as it stands, and "Error
// during transfer!" with the transfer's reason beside it.
inline bool showsStatus(const QString &status, const QString &expected) {
  if (expected != LangText(LangConst::str_errorduringtransfer)) {
    return status == expected;
  }
  return status.startsWith(expected + QLatin1Char(' ')) && status.size() > expected.size() + 1;
}

// What the tests of the search tab windows share: a home of their own, a
// loopback server in the service's place, the program's settings, a record
// of the queued imports and of the log.
class SearchTabFixture : public ::testing::Test {
protected:
  void SetUp() override {
    useLanguage("en");
    FillSkinColors(SkinColors, QStringLiteral("default"), Qt::white, Qt::black, Qt::gray);
    ASSERT_TRUE(server.start());
    Options.PromptForName = false;
    Options.DownloadDir = home.filePath(QStringLiteral("downloads"));
    host.Settings = &Options;
    host.MiscFolder = home.filePath(QStringLiteral("misc"));
    host.NfoFolder = home.filePath(QStringLiteral("NFO"));
    host.NzbFolder = home.filePath(QStringLiteral("nzb"));
    host.Import = [this](const TNZBImportJob &job) { jobs << job; };
    nfoWindows = std::make_unique<NfoWindowList>(Options, nullptr);
    host.NfoWindows = nfoWindows.get();
    LogQueue.takeAll();
  }
  void TearDown() override { nfoWindows->closeAll(); }

  static void useLanguage(const char *code) {
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
    LanguageManager.LoadLanguage(QString::fromLatin1(code));
    LoadLangConsts(LanguageManager);
  }

  // Runs start() and waits for the window's requestFinished.
  template <typename Form> static bool runRequest(Form *form, const std::function<void()> &start) {
    QSignalSpy done(form, &Form::requestFinished);
    start();
    return done.count() > 0 || done.wait(testWaitMs(10000));
  }

  // The translation errors of a window (none expected).
  static QString languageErrors(QWidget *window) {
    const auto hooks = window->findChildren<LanguageHook *>();
    return hooks.isEmpty() ? QStringLiteral("no language hook") : hooks.first()->apply();
  }

  QStringList takeLog() {
    QStringList lines;
    for (const auto &node : LogQueue.takeAll()) {
      lines << node->Text;
    }
    return lines;
  }

  PrivateHome home;
  LoopbackHttpServer server;
  SearchTabHost host;
  std::unique_ptr<NfoWindowList> nfoWindows;
  QList<TNZBImportJob> jobs;
};
