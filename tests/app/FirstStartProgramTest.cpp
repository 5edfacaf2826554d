// A new user's first start, as main() wires the program: no data folder, the
// server wizard opens by itself, a wrong password is refused with its
// message, the right one (at the provider's other site) writes servers.zdk,
// and the Connect that follows downloads a posting from the project's
// loopback news servers. Also: Connect without a server says why, and the
// first start takes the desktop's language (a stored one wins).
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/ui/ThreadTree.h"
#include "foundation/LangConsts.h"
#include "setup/ui/ServerWizardLauncher.h"
#include "setup/ui/Tsetupwizardform.h"
#include "shell/ui/CollectionQuestionBox.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QString logText(const LogModel &log) {
  QStringList lines;
  for (int row = 0; row < log.rowCount(); ++row) {
    lines << log.text(row);
  }
  return lines.join('\n');
}

class FirstStart : public ProgramFixture {
protected:
  FirstStart() { QDir(home.dataFolder()).removeRecursively(); }

  void fill(Tsetupwizardform &wizard, const QString &user, const QString &password) {
    auto *name = wizard.findChild<QLineEdit *>("username_edit");
    auto *pass = wizard.findChild<QLineEdit *>("password_edit");
    ASSERT_TRUE(name && pass);
    name->clear();
    QTest::keyClicks(name, user);
    pass->clear();
    QTest::keyClicks(pass, password);
  }
  QString pressOk(Tsetupwizardform &wizard) {
    auto *ok = wizard.findChild<QPushButton *>("ok_button");
    QTest::mouseClick(ok, Qt::LeftButton);
    spinUntil([&] { return ok->isEnabled() || wizard.serversWritten(); }, 20000);
    return wizard.statusText();
  }
};

TEST_F(FirstStart, WizardOpensRefusesAWrongPasswordWritesTheServersAndConnectDownloads) {
  ASSERT_FALSE(QFileInfo::exists(home.dataFolder()));
  testsupport::GeneratedPosting posting;
  posting.seed = 19;
  posting.fileSize = 600'000;
  posting.partSize = 100'000;
  posting.name = "first-start.bin";
  // The provider's two sites: the same port on two loopback addresses.
  NewsServerProcess siteNL;
  siteNL.addAccount("bob", "secret");
  siteNL.setLogCommands(true);
  ASSERT_TRUE(siteNL.start()) << qPrintable(siteNL.errorString());
  NewsServerProcess siteUSA;
  siteUSA.addAccount("bob", "secret");
  siteUSA.setLogCommands(true);
  siteUSA.addArguments({"--bind", "127.0.0.2", "--port", QString::number(siteNL.port())});
  ASSERT_TRUE(siteUSA.start()) << qPrintable(siteUSA.errorString());

  start();
  EXPECT_TRUE(QFileInfo::exists(home.dataFolder() + "/misc"));
  EXPECT_TRUE(runtime->AccountUser.isEmpty());
  runtime->Provider.ProviderHostNL = "127.0.0.1";
  runtime->Provider.ProviderHostUSA = "127.0.0.2";
  runtime->Provider.ProviderPort = QString::number(siteNL.port());
  const QString nzb = home.filePath("first-start.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, {posting}));
  runtime->processcmdlineparametars({"zendrik", nzb});

  // The start-up timer opens the wizard: no account yet.
  ServerWizardLauncher *launcher = wiring->serverWizard();
  ASSERT_NE(launcher, nullptr);
  ASSERT_TRUE(spinUntil([&] { return launcher->WizardOpen(); }, 5000));
  QPointer<Tsetupwizardform> wizard = launcher->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.data(), testWaitMs(5000)));
  EXPECT_EQ(wizard->windowTitle(), "User-server setup");

  fill(*wizard, "bob", "wrong");
  EXPECT_EQ(pressOk(*wizard), "Unable to authenticate. Wrong username or password.");
  EXPECT_TRUE(siteNL.waitForLog("AUTHINFO USER bob"));
  EXPECT_FALSE(QFileInfo::exists(misc() + "/servers.zdk"));
  EXPECT_FALSE(action("mtb_connect_button")->isChecked());

  fill(*wizard, "bob", "secret");
  EXPECT_EQ(pressOk(*wizard), "Everything looks good");
  EXPECT_TRUE(siteUSA.waitForLog("AUTHINFO USER bob")) << "the next try goes to the other site";
  // The wizard closes by itself and is freed.
  ASSERT_TRUE(spinUntil([&] { return !launcher->WizardOpen(); }, 10000));
  EXPECT_TRUE(wizard.isNull());

  TMultiservers written;
  ASSERT_TRUE(loadServersFrom(misc() + "/servers.zdk", written, DefaultServerPasswordKey));
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[0].first().Host, "127.0.0.1");
  EXPECT_EQ(written[1].first().Host, "127.0.0.2");
  EXPECT_EQ(written[0].first().Connections, "4");
  EXPECT_EQ(runtime->AccountUser, "bob");
  EXPECT_EQ(runtime->AccountPassword, "secret");
  // The connection list's "Add thread" menu offers the new groups.
  QAction *addUsa = wiring->connectionList()->findChild<QAction *>("THR_addthread_2");
  ASSERT_NE(addUsa, nullptr);
  EXPECT_EQ(addUsa->text(), "Holvane usenet server USA");

  // [Startup] Connect is on: the wizard connected to both sites.
  EXPECT_TRUE(action("mtb_connect_button")->isChecked());
  EXPECT_EQ(runtime->engine().connections().count(), 8);
  // A posting without PAR2 data is asked about; Ignore lets it download.
  CollectionQuestionBox *box = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] {
        for (CollectionQuestionBox *b : window->findChildren<CollectionQuestionBox *>()) {
          box = b->isVisible() ? b : box;
        }
        return box != nullptr;
      },
      10000));
  QTest::mouseClick(box->button(QMessageBox::Ignore), Qt::LeftButton);
  QString file;
  ASSERT_TRUE(spinUntil(
      [&] {
        file = findFile(home.filePath(""), QString::fromStdString(posting.fileName()));
        return !file.isEmpty() && QFileInfo(file).size() == qint64(posting.fileSize);
      },
      30000))
      << qPrintable((runtime->Updatelog(), logText(log)));
  QFile downloaded(file);
  ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
  EXPECT_EQ(downloaded.readAll(), testsupport::generatedFile(posting));
  EXPECT_FALSE(logText(log).contains("secret")) << "the password never reaches the log";
}

TEST_F(FirstStart, ConnectWithoutAServerSaysWhy) {
  QStringList boxes;
  start([&boxes](ZendrikRuntime &rt) {
    rt.setErrorBox([&boxes](const QString &text) { boxes << text; });
  });
  action("mtb_connect_button")->trigger();
  QCoreApplication::processEvents();
  EXPECT_FALSE(action("mtb_connect_button")->isChecked());
  EXPECT_FALSE(runtime->connected());
  runtime->Updatelog();
  ASSERT_EQ(boxes.size(), 1) << qPrintable(logText(log));
  EXPECT_EQ(boxes.first(), LangText(LangConst::main_noservers));
  runtime->Updatelog();
  EXPECT_TRUE(logText(log).contains(LangText(LangConst::main_noservers)));
}

// The real program from outside, in this home, with the desktop's locale
// (LANGUAGE, LC_ALL and LC_MESSAGES cleared, LANG as given).
class FirstStartLanguage : public ProgramFixture {
protected:
  FirstStartLanguage() { QDir(home.dataFolder()).removeRecursively(); }
  QString languageAfterRun(const QString &lang) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert("LANG", lang);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZENDRIK_BINARY_DIR "/src/app/zendrik"), {"/quitwhendone"});
    if (!process.waitForFinished(testWaitMs(30000))) {
      process.kill();
      process.waitForFinished();
      return "(no end)";
    }
    QFile config(misc() + "/config.zdk");
    if (!config.open(QIODevice::ReadOnly)) {
      return "(no config)";
    }
    for (const QByteArray &line : config.readAll().split('\n')) {
      if (line.startsWith("Language=")) {
        return QString::fromUtf8(line.mid(9)).trimmed();
      }
    }
    return "(no key)";
  }
};

TEST_F(FirstStartLanguage, DesktopLocaleWithoutConfigAndTheStoredLanguageWins) {
  EXPECT_EQ(languageAfterRun("de_DE.UTF-8"), "de");
  EXPECT_EQ(languageAfterRun("fr_FR.UTF-8"), "de") << "the stored language wins";
  QDir(home.dataFolder()).removeRecursively();
  EXPECT_EQ(languageAfterRun("fr_FR.UTF-8"), "de") << "no French file: the default";
  QDir(home.dataFolder()).removeRecursively();
  EXPECT_EQ(languageAfterRun("en_GB.UTF-8"), "en");
  QDir(home.dataFolder()).removeRecursively();
  EXPECT_EQ(languageAfterRun("C"), "de");
}

} // namespace
