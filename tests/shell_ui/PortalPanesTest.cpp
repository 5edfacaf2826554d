// The provider portal's panes in the main window against a loopback HTTPS
// portal of the test CA: the News and User zone tabs render their pages (in
// English and German, pictures saved), the automatic login, Home's logout,
// the road to the download page of a newer version, and no login anywhere
// but on the portal's own https pages. Every request the browser makes is
// checked: one for a host outside loopback fails the test (and is blocked).
#include "shell/ui/PortalPanes.h"

#include "../engine/QueueTestSupport.h"
#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/TextFormat.h"
#include "shell/ui/NewsPane.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackHttpsServer.h"
#include "support/Screenshots.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QHostAddress>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Blocks and remembers every request of the browser for a host that is not
// loopback.
class LoopbackOnly : public QWebEngineUrlRequestInterceptor {
public:
  void interceptRequest(QWebEngineUrlRequestInfo &info) override {
    const QUrl url = info.requestUrl();
    if (url.host().isEmpty()) {
      return; // data:, about:
    }
    QHostAddress address;
    // setAddress() parses only numeric addresses, so apart from the literal name localhost any
    // host name fails here and counts as outside. Numeric loopback addresses, IPv4 or IPv6, pass.
    if (url.host() != QLatin1String("localhost") &&
        !(address.setAddress(url.host()) && address.isLoopback())) {
      // Blocking alone would go unnoticed by the page under test, so the address is also kept, and
      // TearDown fails the test if the list is not empty.
      outside << url;
      info.block(true);
    }
  }
  QList<QUrl> outside;
};

// The form uses GET, so a pressed Login puts the fields into the request target in their order
// here: nick, password, then Login=Login. The tests read the login from that target, so renaming
// or reordering the inputs breaks them.
const QByteArray LoginPage =
    "<html><head><title>Holvane</title></head><body style='font-family:sans-serif'>"
    "<h1 style='color:#1565c0'>Holvane user zone</h1><form action='/user/login' method='get'>"
    "Nick <input type='text' name='nick'> Password <input type='password' name='password'>"
    "<input type='submit' name='Login' value='Login'></form></body></html>";
// Its submit button is named Logout, which makes the target /user/logout?Logout=Logout that the
// Home test counts.
const QByteArray LoggedInPage =
    "<html><body style='font-family:sans-serif;background:#e8f5e9'><h1>Welcome back</h1>"
    "<p>Remaining volume: 25 GB</p><form action='/user/logout' method='get'>"
    "<input type='submit' name='Logout' value='Logout'></form></body></html>";
const QByteArray NewsPage =
    "<html><body style='font-family:sans-serif'><h1 style='color:#c62828'>Usenet news</h1>"
    "<ul><li>New backbone servers in Amsterdam</li><li>Retention now 4000 days</li></ul>"
    "</body></html>";
const QByteArray StartPage = "<html><body><h1>Holvane</h1><p>Start page</p></body></html>";
const QByteArray DownloadPage = "<html><body><h1>Download Zendrik</h1></body></html>";

// Waits through QTest, which also runs the deletions the web views post.
bool qWaitUntil(const std::function<bool()> &done, int timeoutMs) {
  return QTest::qWaitFor(done, testWaitMs(timeoutMs));
}

// Each test calls open() once to build the window over the fixture's queue, log and options, then
// drives it by tab changes and toolbar actions and judges the result mostly by the requests the
// loopback portal recorded.
class PortalPanesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(portal.start());
    // OpenSSL takes its default CA file from this variable. It is set before open() builds the
    // window, and TearDown removes it so that later tests in the process don't inherit it.
    qputenv("SSL_CERT_FILE", portal.caCertificatePath().toLocal8Bit());
    portal.answer("/", 200, StartPage, 0, "text/html");
    portal.answer("/user", 200, LoginPage, 0, "text/html");
    portal.answer("/user/login", 200, LoggedInPage, 0, "text/html");
    portal.answer("/user/logout", 200, StartPage, 0, "text/html");
    portal.answer("/usenet-news", 200, NewsPage, 0, "text/html");
    portal.answer("/content/downloadsoftware", 200, DownloadPage, 0, "text/html");
    // The default profile is shared by the whole process and does not own the interceptor, so
    // TearDown has to take it out again before guard is destroyed.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&guard);
    queuetest::addCollection(queue, QStringLiteral("Holiday"), 2, 3);
  }
  void TearDown() override {
    panes = nullptr;
    // The window goes while the interceptor is still installed, so a request made during its
    // closing is checked too.
    form.reset();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    qunsetenv("SSL_CERT_FILE");
    // The language is global state; without this reset the German texts loaded by one test would
    // show up in the next.
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.setProgramFolder(QString());
    ResetLangConsts();
    // Checked last, to cover the whole test and the closing of the window. The message calls
    // first() only when the expectation fails, and then the list has at least one entry.
    EXPECT_TRUE(guard.outside.isEmpty())
        << "a request left loopback: " << qPrintable(guard.outside.first().toString());
  }

  void open(const QString &portalAddress, const QString &user, const QString &password) {
    // Stored before the panes exist: their callback reads this member each time it is called and
    // returns a copy.
    account = {user, password};
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &options;
    form = std::make_unique<TZendrikMainForm>(parts);
    // The second address is the forum's. It stays empty in every test, which is why the forum
    // button is expected to be disabled.
    panes = new PortalPanes(*form, {portalAddress, QString()}, [this] { return account; });
    form->resize(1000, 640);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), testWaitMs(5000)));
  }
  // The tab change itself is what makes a pane load its page. Selecting the tab that is already
  // current signals nothing, so a test that wants a second visit must go to another tab first.
  void visit(const char *sheet) {
    QTabWidget *tabs = form->mainpagecontrol();
    tabs->setCurrentWidget(form->tabSheet(QString::fromLatin1(sheet)));
  }
  // Counts by prefix, so "/user/login" also finds
  // "/user/login?nick=bob&password=secret&Login=Login".
  int count(const QByteArray &prefix) const { return int(portal.targetsUnder(prefix).size()); }
  // Compares the whole target, query included. The start page needs this: every target begins with
  // "/", so a prefix count would take in all the other pages.
  int countExactly(const QByteArray &target) const {
    return int(std::count(portal.targets().begin(), portal.targets().end(), target));
  }
  // The window once the browser has painted, saved as name; false when the
  // pane shows next to nothing.
  bool picture(const QString &name, QWidget *pane) {
    // A loaded page is not yet a painted one, so the browser gets a fixed time to draw before the
    // grab.
    QTest::qWait(600);
    const QImage shot = form->grab().toImage();
    shot.save(screenshots::screenshotPath(name));
    // Counts the colours of the pane alone; the whole window would pass through its toolbar and
    // tabs even with an empty pane.
    return screenshots::colourCount(pane->grab().toImage()) > 12;
  }

  // Members are destroyed from last to first, so the window goes before the queue, log and options
  // it holds pointers to. Keep form below them.
  LoopbackHttpsServer portal;
  LoopbackOnly guard;
  TOptions options;
  QueueModel queue;
  LogModel log;
  UserZonePane::Account account;
  std::unique_ptr<TZendrikMainForm> form;
  PortalPanes *panes = nullptr;
};

TEST_F(PortalPanesTest, NewsAndUserZoneRenderInEnglishAndGerman) {
  open(portal.baseUrl(), "bob", "secret");
  EXPECT_TRUE(form->action("mtb_home_button")->isEnabled());
  EXPECT_FALSE(form->action("mtb_forum_button")->isEnabled()) << "no forum address";
  EXPECT_EQ(panes->news()->browser(), nullptr) << "no browser before a visit";

  visit("hovnews_tabsheet");
  ASSERT_TRUE(qWaitUntil([&] { return panes->news()->NewsPageLoaded(); }, 20000));
  EXPECT_EQ(count("/usenet-news"), 1);
  EXPECT_TRUE(picture("portal_news_en", panes->news()));

  visit("userzone_tabsheet");
  // Waits on the portal's own record, which shows that the login page came, was filled in and was
  // sent.
  ASSERT_TRUE(qWaitUntil([&] { return count("/user/login") == 1; }, 20000));
  EXPECT_TRUE(portal.targetsUnder("/user/login")
                  .first()
                  .startsWith("/user/login?nick=bob&password=secret&Login=Login"));
  EXPECT_TRUE(panes->userZone()->UserZonePageLoaded());
  // The portal has seen the request before the browser shows the answer. The address changes only
  // with the new page, so without this wait the picture could still show the login form.
  ASSERT_TRUE(qWaitUntil(
      [&] { return panes->userZone()->currentUrl().path() == QLatin1String("/user/login"); },
      10000));
  EXPECT_TRUE(picture("portal_userzone_en", panes->userZone()));

  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  QString errors;
  ASSERT_TRUE(form->ChangeLanguage("de", &errors)) << qPrintable(errors);
  EXPECT_TRUE(picture("portal_userzone_de", panes->userZone()));
  visit("hovnews_tabsheet");
  EXPECT_TRUE(picture("portal_news_de", panes->news()));
  // Loaded once, logged in once: later visits keep the pages.
  visit("userzone_tabsheet");
  // A reload that must not happen cannot be waited for, so a wrong one gets a moment to reach the
  // portal before the counts are read.
  QTest::qWait(300);
  EXPECT_EQ(count("/usenet-news"), 1);
  EXPECT_EQ(count("/user/login"), 1);
}

TEST_F(PortalPanesTest, HomeLogsOutShowsTheStartPageAndTheNextVisitLogsInAgain) {
  open(portal.baseUrl(), "bob", "secret");
  // Attached before the visit so that it sees both loads: the login page, then the page that
  // answers the login.
  QSignalSpy loads(panes->userZone(), &PortalPane::pageLoaded);
  visit("userzone_tabsheet");
  ASSERT_TRUE(qWaitUntil([&] { return count("/user/login") == 1; }, 20000));
  ASSERT_TRUE(qWaitUntil([&] { return loads.count() == 2; }, 10000)) << "the logged-in page";
  // Leaves the tab so that the next check proves that Home itself switches back to it.
  visit("download_queue_tabsheet");
  form->action("mtb_home_button")->trigger();
  EXPECT_EQ(form->mainpagecontrol()->currentWidget()->objectName(), "userzone_tabsheet");
  // The start page is waited for and the logout only checked afterwards, so the logout must have
  // reached the portal by the time the start page does.
  ASSERT_TRUE(qWaitUntil([&] { return countExactly("/") == 1; }, 20000)) << "the start page";
  EXPECT_EQ(count("/user/logout?Logout=Logout"), 1);
  EXPECT_FALSE(panes->userZone()->UserZonePageLoaded());
  EXPECT_EQ(countExactly("/user/"), 1) << "Home's own tab change opens nothing else";

  visit("download_queue_tabsheet");
  visit("userzone_tabsheet");
  // The logout cleared the logged-in state, so this visit starts the login afresh and the count
  // goes from 1 to 2.
  EXPECT_TRUE(qWaitUntil([&] { return count("/user/login") == 2; }, 20000));
}

TEST_F(PortalPanesTest, WithoutAPasswordTheLoginPageShowsAndLoginIsNeverPressed) {
  open(portal.baseUrl(), "bob", "");
  for (int round = 1; round <= 2; ++round) {
    visit("userzone_tabsheet");
    // Not being logged in, the pane asks for the login page on each visit: one request after round
    // 1, two after round 2. A login request would fall under the same prefix and push the count
    // past round.
    ASSERT_TRUE(qWaitUntil([&] { return count("/user/") == round; }, 20000));
    ASSERT_TRUE(qWaitUntil(
        [&] { return panes->userZone()->currentUrl().path() == QLatin1String("/user/"); }, 10000));
    // Time for a wrongly pressed Login to reach the portal, before the tab is left.
    QTest::qWait(400);
    visit("download_queue_tabsheet");
  }
  EXPECT_EQ(count("/user/login"), 0);
  EXPECT_FALSE(panes->userZone()->UserZonePageLoaded());
}

TEST_F(PortalPanesTest, APortalOverPlainHttpIsNeverGivenTheAccount) {
  LoopbackHttpServer plain;
  ASSERT_TRUE(plain.start());
  // The same login form as on the https portal, so only the plain http address can be what holds
  // the login back.
  plain.setAnswer(200, LoginPage);
  open(QString::fromLatin1(plain.baseUrl()) + "/", "bob", "secret");
  visit("userzone_tabsheet");
  ASSERT_TRUE(qWaitUntil([&] { return !plain.requestsFor("/user/").isEmpty(); }, 20000));
  QTest::qWait(800);
  // Looks through whole requests, not just their targets, so the password would be found in a
  // header or body as well.
  for (const QByteArray &request : plain.requests()) {
    EXPECT_FALSE(request.contains("secret")) << request.constData();
    EXPECT_FALSE(request.startsWith("GET /user/login")) << request.constData();
  }
  EXPECT_FALSE(panes->userZone()->UserZonePageLoaded());
}

TEST_F(PortalPanesTest, ANewerVersionLogsInFirstThenOpensTheDownloadPage) {
  open(portal.baseUrl(), "bob", "secret");
  panes->openDownloadPage();
  EXPECT_EQ(form->mainpagecontrol()->currentWidget()->objectName(), "userzone_tabsheet");
  ASSERT_TRUE(qWaitUntil([&] { return count("/content/downloadsoftware") == 1; }, 30000));
  const QList<QByteArray> &targets = portal.targets();
  // Position of the first target with this prefix, or the list's size if there is none. Targets
  // /user, /user/login?..., /content/downloadsoftware give 0, 1 and 2.
  const auto at = [&](const QByteArray &prefix) {
    return std::find_if(targets.begin(), targets.end(),
                        [&](const QByteArray &t) { return t.startsWith(prefix); }) -
           targets.begin();
  };
  EXPECT_EQ(countExactly("/user"), 1);
  // The prefix "/user" matches the login target too. Had the login come first, both positions
  // would be equal and this would fail.
  EXPECT_LT(at("/user"), at("/user/login"));
  EXPECT_LT(at("/user/login"), at("/content/downloadsoftware"));
  EXPECT_TRUE(panes->userZone()->UserZonePageLoaded());

  panes->openDownloadPage(); // logged in: straight to the page
  EXPECT_TRUE(qWaitUntil([&] { return count("/content/downloadsoftware") == 2; }, 20000));
  EXPECT_EQ(count("/user/login"), 1);
}

TEST_F(PortalPanesTest, WithoutAPortalAddressThePanesSaySoAndStartNoBrowser) {
  open(QString(), "bob", "secret");
  visit("hovnews_tabsheet");
  // The label stands in the browser's place and is found by its object name, so renaming it in the
  // pane breaks this lookup.
  auto *missing = panes->news()->findChild<QLabel *>("news_webbrowser_missing");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->isVisible());
  EXPECT_EQ(missing->text(), LangText(LangConst::portal_no_address));
  EXPECT_EQ(panes->news()->browser(), nullptr);
  visit("userzone_tabsheet");
  EXPECT_EQ(panes->userZone()->browser(), nullptr);
}

TEST_F(PortalPanesTest, ABrowserThatCannotBeLoadedIsNamedInThePaneAndOnceInTheLog) {
  open(portal.baseUrl(), "bob", "secret");
  // Replaced before the first visit, as the pane asks for its browser only then. The null factory
  // with an error text plays a browser library that fails to load.
  panes->news()->setBrowserSource([](QString *error) -> PortalBrowserFactory * {
    *error = QStringLiteral("zendrik_portal_browser.so: no such file");
    return nullptr;
  });
  // The log queue is global; emptied here so that only this test's entries are counted.
  LogQueue.clear();
  const QString said = FormatText(LangText(LangConst::portal_no_browser),
                                  {QStringLiteral("zendrik_portal_browser.so: no such file")});
  // Two visits, since the pane must show the message each time while the log gets it once.
  for (int round = 0; round < 2; ++round) {
    visit("hovnews_tabsheet");
    auto *missing = panes->news()->findChild<QLabel *>("news_webbrowser_missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(missing->text(), said);
    EXPECT_EQ(panes->news()->browser(), nullptr);
    visit("download_queue_tabsheet");
  }
  int logged = 0;
  // endsWith() allows for text in front of the message in the log entry; each match adds 1.
  for (const auto &entry : LogQueue.takeAll())
    logged += entry->Text.endsWith(said);
  EXPECT_EQ(logged, 1);
  EXPECT_EQ(count("/usenet-news"), 0);
}

} // namespace
