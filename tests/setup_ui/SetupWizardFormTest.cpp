// The provider server wizard against the project's loopback news server:
// the empty fields, a wrong password, the site alternation, a spent volume,
// the KabelDeutschland box, the provider's domain, the two server groups
// written to servers.zdk, the Connect that follows, one window at a time,
// and pictures in English and German.
#include "SetupUiSupport.h"
#include "foundation/LangConsts.h"
#include "foundation/ServersFile.h"
#include "setup/ServerWizardHost.h"
#include "setup/ui/ServerWizardLauncher.h"
#include "setup/ui/Tsetupwizardform.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The program's side as the wizard sees it: the provider's sites on
// loopback (the second site's host has no server, so a test sent there is
// refused), servers.zdk in a folder of the test's own, Connect counted.
class RecordingHost : public ServerWizardHost {
public:
  TProviderSettings provider() const override { return Provider; }
  QString accountUser() const override { return User; }
  QString accountPassword() const override { return Password; }
  TWizardChoices wizardChoices() const override { return Choices; }
  QString caFile() const override { return CaFile; }
  bool takeProviderServers(const QString &user, const QString &password,
                           const TWizardChoices &choices, const TMultiservers &servers,
                           QString *error) override {
    User = user;
    Password = password;
    Choices = choices;
    // Counted before the save, so Taken tells how often the wizard handed servers over, whether or
    // not the file could be written.
    ++Taken;
    return saveServersTo(servers, Folder.path(), QStringLiteral("servers.zdk"), error);
  }
  bool connectAfterSetup() const override { return ConnectAfter; }
  void connectToServers() override { ++Connects; }

  // Reads the file back instead of keeping the list that was handed over, so the expectations
  // cover what a later load gets, including the password decoded with the default key.
  TMultiservers written() const {
    TMultiservers servers;
    loadServersFrom(Folder.filePath("servers.zdk"), servers, DefaultServerPasswordKey);
    return servers;
  }

  // Tests fill these before openForm, since the form is built on this host.
  TProviderSettings Provider;
  QString User, Password, CaFile;
  TWizardChoices Choices;
  bool ConnectAfter = true;
  int Taken = 0;
  int Connects = 0;
  QTemporaryDir Folder;
};

// Waits through QTest, which also runs the deletions the form posts.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000) {
  return QTest::qWaitFor(done, testWaitMs(timeoutMs));
}

class SetupWizardFormTest : public ::testing::Test {
protected:
  // Both sites share the same port numbers and differ only in address, so the address alone
  // decides whether a test reaches the server. The command log is switched on because some tests
  // check what was, or was not, sent.
  void SetUp() override {
    server.addAccount("bob", "secret");
    server.enableTls();
    server.setLogCommands(true);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    host.Provider.ProviderHostNL = "127.0.0.1";
    host.Provider.ProviderHostNLTLS = "127.0.0.1";
    host.Provider.ProviderHostUSA = "127.0.0.2";
    host.Provider.ProviderHostUSATLS = "127.0.0.2";
    host.Provider.ProviderPort = QString::number(server.port());
    host.Provider.ProviderPortTLS = QString::number(server.tlsPort());
    // The KabelDeutschland choice forces TLS, so its port has to be one where the server speaks
    // TLS.
    host.Provider.ProviderPortKabelD = QString::number(server.tlsPort());
    host.CaFile = server.caCertificatePath();
  }
  // The language is shared by the whole process; without this the picture test would leave German
  // texts to the test that runs next.
  void TearDown() override { setupui::useLanguage({}); }

  std::unique_ptr<Tsetupwizardform> openForm() {
    auto form = std::make_unique<Tsetupwizardform>(host);
    // A short delay keeps the success text readable for pressOk, yet lets the form close by itself
    // soon afterwards; tests that need it closed wait until it is no longer visible.
    form->setCloseDelay(50);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), testWaitMs(5000)));
    return form;
  }
  template <typename T> static T *child(QWidget &form, const char *name) {
    T *w = form.findChild<T *>(QString::fromLatin1(name));
    // EXPECT, because ASSERT returns without a value and so cannot stand in a function that
    // returns a pointer.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static void type(QWidget &form, const char *name, const QString &text) {
    QLineEdit *edit = child<QLineEdit>(form, name);
    // Cleared first so that a second attempt replaces the earlier text. The keys then pass through
    // the widget's own key handling, which setText would skip.
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  // OK, then the status text once the test has ended.
  static QString pressOk(Tsetupwizardform &form) {
    // A refused input leaves or makes the button enabled again, which ends the wait. The second
    // condition ends it on success, without relying on the button. A timeout is not reported here;
    // it shows up as an unexpected status text in the caller.
    QTest::mouseClick(child<QPushButton>(form, "ok_button"), Qt::LeftButton);
    waitFor([&] {
      return child<QPushButton>(form, "ok_button")->isEnabled() || form.serversWritten();
    });
    return form.statusText();
  }

  NewsServerProcess server;
  RecordingHost host;
};

// The name is asked for before the password, and the focus moves to the field that is missing. As
// no site was tried, the site choice must not have changed either.
TEST_F(SetupWizardFormTest, EmptyFieldsAreAskedForWithoutAConnection) {
  auto form = openForm();
  EXPECT_EQ(form->windowTitle(), "User-server setup");
  EXPECT_EQ(pressOk(*form), "No username. Please enter username.");
  EXPECT_EQ(form->statusImage(), 1);
  EXPECT_EQ(form->focusWidget(), child<QLineEdit>(*form, "username_edit"));
  type(*form, "username_edit", "bob");
  EXPECT_EQ(pressOk(*form), "No password. Please enter password.");
  EXPECT_EQ(form->focusWidget(), child<QLineEdit>(*form, "password_edit"));
  EXPECT_FALSE(form->UseSecondSite());
  EXPECT_FALSE(server.commandLog().join('\n').contains("CONN"));
}

TEST_F(SetupWizardFormTest, WrongPasswordThenTheOtherSiteThenTheRightOneWritesTheServers) {
  // Set as a saved choice and never clicked, so it must pass through the form unchanged; it leads
  // to the 8 connections expected below.
  host.Choices.Wiz_DataRate = 1;
  auto form = openForm();
  type(*form, "username_edit", "bob");
  type(*form, "password_edit", "wrong");
  EXPECT_EQ(pressOk(*form), "Unable to authenticate. Wrong username or password.");
  EXPECT_EQ(form->statusImage(), 1);
  EXPECT_TRUE(form->UseSecondSite());
  EXPECT_EQ(host.Taken, 0);
  // The second site (no server there) is tried next, then the first again.
  EXPECT_TRUE(pressOk(*form).startsWith("Unable to connect. Please try again."));
  EXPECT_FALSE(form->UseSecondSite());
  type(*form, "password_edit", "secret");
  EXPECT_EQ(pressOk(*form), "Everything looks good");
  EXPECT_EQ(form->statusImage(), 0);
  // The form closes only after its delay, so the dialog result and the Connect count are read once
  // it is hidden.
  ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(host.Connects, 1);
  EXPECT_EQ(host.User, "bob");
  EXPECT_EQ(host.Password, "secret");
  EXPECT_EQ(host.Choices.Wiz_DataRate, 1);
  const TMultiservers written = host.written();
  // Both sites are written, one group each, although only the first was reachable. The size is
  // asserted because the lines below index into the list.
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[0].first().Name, "Holvane usenet server NL");
  EXPECT_EQ(written[1].first().Host, "127.0.0.2");
  EXPECT_EQ(written[0].first().Connections, "8");
  EXPECT_EQ(written[0].first().Port, QString::number(server.port()));
  EXPECT_EQ(written[0].first().Password, "secret");
  // The password never reaches the log, the wizard's or the server's.
  EXPECT_FALSE(server.commandLog().join('\n').contains("secret"));
}

TEST_F(SetupWizardFormTest, DomainTypedWithTheNameIsCutAndSentOnce) {
  NewsServerProcess domainServer;
  domainServer.addAccount("Bob@holvane.test", "secret");
  domainServer.setLogCommands(true);
  ASSERT_TRUE(domainServer.start()) << qPrintable(domainServer.errorString());
  // The fixture's own server knows only the plain name, so the unencrypted port is pointed at a
  // server whose account includes the domain. This must happen before the form is made.
  host.Provider.ProviderPort = QString::number(domainServer.port());
  host.Provider.ProviderLoginDomain = "holvane.test";
  host.ConnectAfter = false;
  auto form = openForm();
  // The domain's case differs from the provider's on purpose: it still has to be recognised and
  // cut. The login then carries the provider's spelling once, while the field, the host and the
  // file keep just "Bob".
  type(*form, "username_edit", "Bob@HOLVANE.test");
  type(*form, "password_edit", "secret");
  EXPECT_EQ(pressOk(*form), "Everything looks good");
  EXPECT_EQ(child<QLineEdit>(*form, "username_edit")->text(), "Bob");
  EXPECT_TRUE(domainServer.waitForLog("AUTHINFO USER Bob@holvane.test"));
  ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
  EXPECT_EQ(host.User, "Bob");
  EXPECT_EQ(host.written()[0].first().UserName, "Bob");
  // Read after the form has closed, by which time a Connect would have been counted, as the test
  // with ConnectAfter left on shows.
  EXPECT_EQ(host.Connects, 0) << "[Startup] Connect off";
}

TEST_F(SetupWizardFormTest, KabelDeutschlandForcesTlsOnItsPort) {
  auto form = openForm();
  QCheckBox *kabel = child<QCheckBox>(*form, "internet_kabelbw_checkbox");
  QRadioButton *regular = child<QRadioButton>(*form, "connection_regular_radiobox");
  // A real click rather than setChecked, so that handlers of the clicked signal run as well.
  kabel->click();
  EXPECT_TRUE(child<QRadioButton>(*form, "connection_ssl_radiobox")->isChecked());
  // With the plain choice disabled, the user cannot leave TLS while the box is ticked.
  EXPECT_FALSE(regular->isEnabled());
  // The fast line is what gives 12 connections per group below, against 8 for data rate 1.
  child<QRadioButton>(*form, "internet_fast_radiobox")->click();
  type(*form, "username_edit", "bob");
  type(*form, "password_edit", "secret");
  EXPECT_EQ(pressOk(*form), "Everything looks good");
  EXPECT_TRUE(server.waitForLog("tls"));
  ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
  const TMultiservers written = host.written();
  ASSERT_EQ(written.size(), 2);
  // TLS and the special port must hold for both groups, not only for the site that was tested.
  for (const Tserversarray &group : written) {
    EXPECT_TRUE(group.first().UseSSL);
    EXPECT_EQ(group.first().Port, host.Provider.ProviderPortKabelD);
    EXPECT_EQ(group.first().Connections, "12");
  }
  EXPECT_TRUE(host.Choices.Wiz_KabelD);
  EXPECT_TRUE(host.Choices.Wiz_SSL);
}

TEST_F(SetupWizardFormTest, SpentVolumeNamesTheUserPortal) {
  NewsServerProcess spent;
  spent.addAccount("bob", "secret");
  // The account and password are valid; the server reports the spent volume at the password step,
  // so the form has to tell this answer apart from a wrong login.
  spent.addFault("volume at=pass");
  ASSERT_TRUE(spent.start()) << qPrintable(spent.errorString());
  host.Provider.ProviderPort = QString::number(spent.port());
  host.Provider.ProviderUserPortal = "https://portal.holvane.test/";
  auto form = openForm();
  type(*form, "username_edit", "bob");
  type(*form, "password_edit", "secret");
  EXPECT_EQ(pressOk(*form), "You have spent your download volume. Please get more quota for your "
                            "account via https://portal.holvane.test/ user portal.");
  // A spent volume counts as a failed attempt: the next OK would go to the other site, and nothing
  // has been handed to the host.
  EXPECT_TRUE(form->UseSecondSite());
  EXPECT_EQ(host.Taken, 0);
}

TEST_F(SetupWizardFormTest, OneWindowAtATimeAndTheModalRunSaysWhetherItWrote) {
  QWidget owner;
  owner.show();
  ServerWizardLauncher launcher(host, &owner);
  launcher.setCloseDelay(50);
  Tsetupwizardform *first = launcher.open();
  EXPECT_TRUE(launcher.WizardOpen());
  // A second open returns the window already shown instead of making another.
  EXPECT_EQ(launcher.open(), first);
  EXPECT_FALSE(first->isModal());

  // "Run wizard..." of the options dialog takes the open window over.
  QWidget dialog;
  dialog.show();
  // runModal blocks until the window closes, so the input is queued beforehand and runs inside its
  // event loop. The button is clicked directly, since the return of runModal already marks the
  // end.
  QTimer::singleShot(100, [&] {
    Tsetupwizardform *w = launcher.window();
    ASSERT_EQ(w, first);
    type(*w, "username_edit", "bob");
    type(*w, "password_edit", "secret");
    QTest::mouseClick(child<QPushButton>(*w, "ok_button"), Qt::LeftButton);
  });
  // Returns true once the servers are written and the form has closed itself after its short
  // delay.
  EXPECT_TRUE(launcher.runModal(&dialog));
  EXPECT_FALSE(launcher.WizardOpen());

  // Cancel writes nothing.
  QTimer::singleShot(100, [&] {
    // The window is looked up when the timer fires, because the earlier one is closed and runModal
    // opens the next only after this is queued.
    QTest::mouseClick(child<QPushButton>(*launcher.window(), "cancel_button"), Qt::LeftButton);
  });
  EXPECT_FALSE(launcher.runModal(&dialog));
  // Still 1 from the first modal run, so the cancelled one added nothing.
  EXPECT_EQ(host.Taken, 1);
}

TEST_F(SetupWizardFormTest, PicturesInEnglishAndGerman) {
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    // Must come before openForm, as the language applies to windows made afterwards.
    setupui::useLanguage(code);
    auto form = openForm();
    EXPECT_TRUE(setupui::saveScreenshot(form->grab().toImage(), "server_wizard_" + code));
    type(*form, "username_edit", "bob");
    // A refused login keeps the form open for the second picture. Each round makes a new form that
    // starts at the first site again; otherwise the German round would report a failed connection
    // instead.
    type(*form, "password_edit", "wrong");
    const QString refused = pressOk(*form);
    EXPECT_EQ(refused, LangText(LangConst::swiz_unable_to_auth));
    EXPECT_EQ(child<QLabel>(*form, "status_label")->text(), refused);
    // The literal German texts prove that the language really changed; the comparison with
    // LangText alone would also hold if both sides had stayed English.
    if (code == "de") {
      EXPECT_EQ(form->windowTitle(), "Benutzer-Server einrichten");
      EXPECT_EQ(refused, "Anmeldung fehlgeschlagen. Benutzername oder Passwort falsch.");
    }
    EXPECT_TRUE(setupui::saveScreenshot(form->grab().toImage(), "server_wizard_refused_" + code));
  }
}

} // namespace
