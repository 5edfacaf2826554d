// The main window of the running program tried as a new user would: every
// toolbar button and every status-bar panel does something one can see (a
// window, a menu, a changed state or text) or is disabled with a hint that
// says why; and after a switch to German and back no text, hint, header or
// status text of the window is one that the language has no entry for.
#include "../engine/QueueTestSupport.h"
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "WiredTabs.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Options.h"
#include "shell/MainTimer.h"
#include "shell/ui/CollectionQuestionBox.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/StatusPanel.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/LoopbackHttpServer.h"
#include "support/NewsServerProcess.h"
#include "support/Screenshots.h"
#include "support/StyleIcons.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Folders and file choosers end with a record instead of a desktop program.
class RecordingDialogs : public QueueViewDialogs {
public:
  QStringList calls;
  QStringList OpenNzbFiles(QWidget *, const QString &) override {
    calls << QStringLiteral("choose NZB files");
    return {};
  }
  void OpenFolder(const QString &path) override { calls << QStringLiteral("open ") + path; }
};

// The top-level windows (not menus) shown while it lives, besides the main
// window.
class ShownWindows : public QObject {
public:
  explicit ShownWindows(QWidget *main) : m_main(main) { qApp->installEventFilter(this); }
  ~ShownWindows() override { qApp->removeEventFilter(this); }
  QStringList names;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::Show && w != nullptr && w->isWindow() && w != m_main &&
        !qobject_cast<QMenu *>(w) && !w->inherits("QTipLabel")) {
      names << QString::fromLatin1(w->metaObject()->className());
    }
    return false;
  }

private:
  QWidget *m_main;
};

// What a user sees of the window at one moment.
struct Sight {
  QStringList windows;  // visible top-level windows besides the main window
  QStringList checked;  // checked toolbar buttons
  QStringList captions; // toolbar captions (Version? tells its answer there)
  QStringList panels;   // status-bar texts
  bool shown = true;
  bool minimised = false;
  int logRows = 0;
  int queueRows = 0;
  int records = 0;
  int tab = -1; // the current page
  bool operator==(const Sight &) const = default;
};

class MainWindowTryout : public ProgramFixture {
protected:
  ~MainWindowTryout() override {
    shutDown();
    tabs.reset(); // before the window goes
    LanguageManager.setProgramFolder(QString());
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    ResetLangConsts();
  }

  void startProgram() {
    // The provider's web service on loopback answers the Version? button;
    // the quota and refund services stay off.
    ASSERT_TRUE(provider.start());
    provider.setRoute("/rest/version/", 200, "0.0.1");
    writeSettings("[Provider]\r\nProviderWebService=" + provider.baseUrl() +
                  "/\r\nProviderRefundURL=\r\nProviderQuotaURLFormat=\r\nProviderUserPortal=\r\n"
                  "ProviderForum=\r\n");
    start();
    tabs = std::make_unique<WiredTabs>(*runtime, *window, misc());
    window->queueView()->setDialogs(&dialogs);
    window->resize(1600, 1000);
    // The first second's status texts.
    ASSERT_TRUE(spinUntil([this] { return !runtime->mainTimer().SpeedPanelText.isEmpty(); }, 5000));
  }

  Sight look() const {
    Sight s;
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w != window && w->isVisible() && !qobject_cast<QMenu *>(w)) {
        s.windows << w->objectName() + QLatin1Char(':') + w->metaObject()->className();
      }
    }
    s.windows.sort();
    for (QAction *a : window->maintoolbar()->actions()) {
      if (a->isChecked()) {
        s.checked << a->objectName();
      }
      s.captions << a->text();
    }
    for (StatusPanel *p : window->mainStatusBar()->panels()) {
      s.panels << p->objectName() + QLatin1Char('=') + p->text() +
                      (p->isVisible() ? QString() : QStringLiteral(" hidden"));
    }
    s.panels.sort();
    s.shown = window->isVisible();
    s.minimised = window->isMinimized();
    s.logRows = log.rowCount();
    s.queueRows = window->queueView()->tree()->model()->rowCount();
    s.records = int(dialogs.calls.size());
    s.tab = window->mainpagecontrol()->currentIndex();
    return s;
  }

  // Runs a click; a menu or modal dialog it opens is noted and closed, so
  // the click returns.
  QString clickAndClose(const std::function<void()> &click) {
    QString opened;
    QTimer closer;
    closer.setInterval(30);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
      if (QWidget *popup = QApplication::activePopupWidget()) {
        opened = QStringLiteral("menu ") + popup->objectName();
        popup->close();
      } else if (QWidget *modal = QApplication::activeModalWidget()) {
        opened = QStringLiteral("dialog ") + modal->metaObject()->className();
        modal->close();
      }
    });
    closer.start();
    // A window shown by the click counts even when it is gone again.
    ShownWindows shown(window);
    click();
    QTest::qWait(700); // past the next main-timer event, which moves the log
    closer.stop();
    if (opened.isEmpty() && !shown.names.isEmpty()) {
      opened = QStringLiteral("window ") + shown.names.join(QLatin1Char(','));
    }
    return opened;
  }

  // Puts back what a click changed: closes the windows it opened, unchecks
  // a toggle, brings the window back.
  void undo(const Sight &before) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w != window && w->isVisible() && !qobject_cast<QMenu *>(w) &&
          !before.windows.contains(w->objectName() + QLatin1Char(':') +
                                   w->metaObject()->className())) {
        w->close();
      }
    }
    if (!window->isVisible() || window->isMinimized()) {
      window->showNormal();
    }
    window->mainpagecontrol()->setCurrentIndex(before.tab);
    QTest::qWait(50);
  }

  RecordingDialogs dialogs;
  LoopbackHttpServer provider;
  std::unique_ptr<WiredTabs> tabs;
};

TEST_F(MainWindowTryout, EveryButtonAndPanelDoesSomethingVisibleOrIsDisabledWithAReason) {
  startProgram();
  // A finished collection for the Cleanup button to remove.
  QueueModel &queue = runtime->engine().queue();
  queuetest::addCollection(queue, QStringLiteral("Finished"), 1, 1);
  QueueTreeNode *finished = queue.collection(queue.collectionCount() - 1);
  finished->Percent = 100;
  finished->Remaining = 0;
  queue.NodeChanged(finished);
  QStringList silent;
  QMap<QString, QString> openedBy;
  for (QAction *a : window->maintoolbar()->actions()) {
    if (a->isSeparator() || !a->isVisible()) {
      continue;
    }
    auto *button = qobject_cast<QToolButton *>(window->maintoolbar()->widgetForAction(a));
    ASSERT_NE(button, nullptr) << qPrintable(a->objectName());
    if (!a->isEnabled()) {
      // Forum stays down without an address, and says so.
      EXPECT_TRUE(a->toolTip().contains(LangText(LangConst::forum_no_address)))
          << qPrintable(a->objectName());
      continue;
    }
    const Sight before = look();
    const QString opened = clickAndClose([button] { QTest::mouseClick(button, Qt::LeftButton); });
    const Sight after = look();
    if (opened.isEmpty() && after == before) {
      silent << a->objectName();
    }
    openedBy.insert(a->objectName(), opened);
    undo(before);
    if (a->isCheckable() && a->isChecked()) {
      QTest::mouseClick(button, Qt::LeftButton); // the toggle back up
      QTest::qWait(50);
    }
  }
  EXPECT_TRUE(silent.isEmpty()) << qPrintable(silent.join(QStringLiteral(", ")));
  // The buttons with windows of their own open those windows.
  const std::pair<const char *, const char *> windows[] = {{"mtb_about_button", "TAboutform"},
                                                           {"mtb_rss_button", "TRSSSetupForm"},
                                                           {"mtb_setup_button", "SetupDialog"},
                                                           {"mtb_stats_button", "TStatsForm"}};
  for (const auto &[button, form] : windows) {
    EXPECT_TRUE(openedBy.value(QString::fromLatin1(button)).contains(QString::fromLatin1(form)))
        << button << " opened \"" << qPrintable(openedBy.value(QString::fromLatin1(button)))
        << "\"";
  }
  // Ctrl+F opens the search tabs like the Search button.
  EXPECT_TRUE(action("GlobalSearchAction")->isEnabled());

  // The status bar: each panel answers its click, double click or right
  // click; the speed graph and the free-space panels show, and say so.
  MainStatusBar *bar = window->mainStatusBar();
  struct PanelCase {
    const char *panel;
    const char *gesture; // click, double, right
  };
  const PanelCase panels[] = {{"msb_speedlimit", "click"}, {"msb_speed", "double"},
                              {"msb_queue", "double"},     {"msb_transfered", "double"},
                              {"msb_transfered", "right"}, {"msb_springpanel", "right"}};
  for (const PanelCase &c : panels) {
    StatusPanel *p = bar->panel(QString::fromLatin1(c.panel));
    ASSERT_NE(p, nullptr) << c.panel;
    const Sight before = look();
    const QString opened = clickAndClose([p, &c] {
      const QString g = QString::fromLatin1(c.gesture);
      if (g == QLatin1String("click")) {
        QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
      } else if (g == QLatin1String("double")) {
        QTest::mouseDClick(p, Qt::LeftButton, {}, p->rect().center());
      } else {
        QTest::mousePress(p, Qt::RightButton, {}, p->rect().center());
      }
    });
    EXPECT_TRUE(!opened.isEmpty() || !(look() == before)) << c.panel << " " << c.gesture;
  }
  for (const char *name : {"msb_speedgraph", "msb_eta", "msb_freespace", "msb_unrarspace"}) {
    StatusPanel *p = bar->panel(QString::fromLatin1(name));
    EXPECT_FALSE(p->toolTip().isEmpty()) << name;
  }
  const bool connections = window->connectionPanel()->isVisible();
  QTest::mouseClick(bar->threadButton(), Qt::LeftButton);
  EXPECT_NE(window->connectionPanel()->isVisible(), connections);
}

// A text one sees, and the object that shows it (for the message).
struct ShownText {
  QString text;
  QString where;
};

// Every text of the window in one language: captions, hints, tab texts,
// column titles and status texts of what is shown.
QList<ShownText> shownTexts(QWidget *window) {
  QList<ShownText> texts;
  for (QWidget *w : window->findChildren<QWidget *>()) {
    if (w->window() != window || !w->isVisibleTo(window)) {
      continue;
    }
    const auto add = [&texts, w](const QString &text) {
      if (!text.trimmed().isEmpty()) {
        texts << ShownText{text, w->objectName()};
      }
    };
    add(w->toolTip());
    if (auto *label = qobject_cast<QLabel *>(w)) {
      add(label->text());
    } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
      if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull()) {
        add(tool->text()); // an icon-only button shows its hint alone
      }
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
      add(button->text());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      add(edit->placeholderText());
    } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->isTabVisible(i)) {
          add(tabs->tabText(i));
        }
      }
    } else if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model()) {
      for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i)) {
          add(header->model()->headerData(i, header->orientation()).toString());
        }
      }
    }
  }
  return texts;
}

// The titles and items of every menu of the window and of its tabs'
// windows, as they would open now.
QList<ShownText> menuTexts(QWidget *window) {
  QList<ShownText> texts;
  for (QMenu *menu : window->findChildren<QMenu *>()) {
    emit menu->aboutToShow(); // menus that fill themselves as they open
    texts << ShownText{menu->title(), menu->objectName()};
    for (QAction *a : menu->actions()) {
      if (!a->isSeparator() && a->isVisible()) {
        texts << ShownText{a->text(), menu->objectName() + QLatin1Char('/') + a->objectName()};
      }
    }
    emit menu->aboutToHide();
  }
  return texts;
}

// The values of a language file, each line of them apart; a value with
// holes ("%s") becomes a pattern.
struct LanguageTexts {
  QSet<QString> lines;
  QList<QRegularExpression> patterns;

  explicit LanguageTexts(const QString &file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
      const QString line = raw.trimmed();
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')) || eq <= 0) {
        continue;
      }
      QString value = raw.mid(raw.indexOf(QLatin1Char('=')) + 1);
      value.remove(QLatin1Char('\r'));
      TLanguageManager::ExpandEscapes(value);
      for (QString part : value.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        part = part.trimmed().remove(QLatin1Char('&'));
        if (part.isEmpty()) {
          continue;
        }
        if (part.contains(QLatin1String("%s")) || part.contains(QLatin1String("%d"))) {
          // The holes are cut out before the rest is escaped. A value that is
          // only holes ("%s") would pass any text: it says nothing.
          const QStringList literal = part.split(QRegularExpression(QStringLiteral("%[sd]")));
          if (!literal.join(QString()).contains(QRegularExpression(QStringLiteral("\\p{L}")))) {
            continue;
          }
          QStringList pieces;
          for (const QString &piece : literal) {
            pieces << QRegularExpression::escape(piece);
          }
          const QString pattern = pieces.join(QStringLiteral(".+"));
          patterns << QRegularExpression(QRegularExpression::anchoredPattern(pattern));
        } else {
          lines.insert(part);
        }
      }
    }
  }

  bool has(const QString &text) const {
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
      line = line.trimmed().remove(QLatin1Char('&'));
      if (line.isEmpty() || lines.contains(line)) {
        continue;
      }
      bool matched = false;
      for (const QRegularExpression &p : patterns) {
        matched = matched || p.match(line).hasMatch();
      }
      if (!matched) {
        return false;
      }
    }
    return true;
  }
};

// No tab is an empty page: each shows its window, or says that this version
// has none.
TEST_F(MainWindowTryout, EveryTabShowsItsWindowOrWhyItHasNone) {
  startProgram();
  QTabWidget *pages = window->mainpagecontrol();
  QStringList empty;
  for (int i = 0; i < pages->count(); ++i) {
    pages->setTabVisible(i, true);
    pages->setCurrentIndex(i);
    QTest::qWait(50);
    const QList<QWidget *> shown = pages->widget(i)->findChildren<QWidget *>();
    if (std::none_of(shown.begin(), shown.end(), [](QWidget *w) { return w->isVisible(); })) {
      empty << pages->widget(i)->objectName();
    }
  }
  EXPECT_TRUE(empty.isEmpty()) << qPrintable(empty.join(QStringLiteral(", ")));
  // Every tab has its window: none stands in for one this version lacks.
  for (int i = 0; i < pages->count(); ++i) {
    EXPECT_EQ(pages->widget(i)->findChild<QLabel *>(QStringLiteral("unbuilt_label")), nullptr)
        << qPrintable(pages->widget(i)->objectName());
  }
}

// Every button of every tab's window and every tab shows the icon theme's
// pictures, never the widget style's own.
TEST_F(MainWindowTryout, NoButtonOrTabShowsAStyleIcon) {
  startProgram();
  QTabWidget *pages = window->mainpagecontrol();
  QStringList styleIcons;
  for (int i = 0; i < pages->count(); ++i) {
    pages->setTabVisible(i, true);
    pages->setCurrentIndex(i); // the tab's window is made on its first visit
    QTest::qWait(30);
    if (styleicons::isStyleIcon(pages->tabIcon(i))) {
      styleIcons << pages->widget(i)->objectName();
    }
  }
  int buttons = 0;
  for (QToolButton *button : window->findChildren<QToolButton *>()) {
    if (button->objectName().startsWith(QLatin1String("qt_")) ||
        qobject_cast<QLineEdit *>(button->parentWidget())) {
      continue; // Qt's own: a toolbar's overflow arrow, a box's clear button
    }
    ++buttons;
    if (styleicons::isStyleIcon(button->icon())) {
      styleIcons << button->objectName() + QLatin1Char('/') + button->toolTip();
    }
  }
  EXPECT_GT(buttons, 40);
  EXPECT_TRUE(styleIcons.isEmpty()) << qPrintable(styleIcons.join(QStringLiteral(", ")));
}

TEST_F(MainWindowTryout, GermanAndBackLeaveNoTextWithoutAnEntry) {
  startProgram();
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  const QString lang =
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../../lang")) + QLatin1Char('/');
  for (const auto &[code, file] : {std::pair{"de", "german.de.zdk"}, {"en", "english.en.zdk"}}) {
    QString errors;
    ASSERT_TRUE(window->ChangeLanguage(QString::fromLatin1(code), &errors)) << qPrintable(errors);
    QTest::qWait(1200); // a second of the main timer in the new language
    const LanguageTexts entries(lang + QString::fromLatin1(file));
    // Each tab as it shows, then the menus of the window and of the tabs'
    // windows.
    QList<ShownText> texts = shownTexts(window);
    QTabWidget *pages = window->mainpagecontrol();
    const int current = pages->currentIndex();
    for (int i = 0; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      QTest::qWait(30);
      texts << shownTexts(window);
    }
    pages->setCurrentIndex(current);
    texts << menuTexts(window);
    QStringList missing;
    for (const ShownText &shown : texts) {
      // Figures, signs, percentages and protocol names are no words of a
      // language.
      const bool words = shown.text.contains(QRegularExpression(QStringLiteral("\\p{L}\\p{L}"))) &&
                         shown.text != QLatin1String("http") &&
                         shown.text != QLatin1String("https");
      if (words && !entries.has(shown.text)) {
        missing << shown.text + QStringLiteral(" (") + shown.where + QLatin1Char(')');
      }
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty())
        << code << ": " << qPrintable(missing.join(QStringLiteral(" | ")));
  }
}

} // namespace

namespace {

// The whole window while the program downloads from the loopback news server
// at a throttled rate, at the small and the large size, in English and
// German: pictures under <build>/screenshots. The collection's bar moves
// while its files still come in.
TEST_F(MainWindowTryout, PicturesOfALiveDownload) {
  const std::vector<testsupport::GeneratedPosting> postings = {
      {41, 3'000'000, 150'000, "Holiday.Movie.2026.part01.rar"},
      {42, 2'400'000, 150'000, "Holiday.Movie.2026.part02.rar"},
      {43, 300'000, 100'000, "Holiday.Movie.2026.nfo"}};
  NewsServerProcess server;
  for (const auto &p : postings) {
    server.addPosting(p);
  }
  server.addFault(QStringLiteral("slow rate=250000"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  const QString nzb = home.filePath("Holiday.Movie.2026.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, postings));
  startProgram();
  runtime->processcmdlineparametars({"zendrik", nzb, "/connect"});
  QueueModel &queue = runtime->engine().queue();
  const auto midway = [&] {
    // The posting has no PAR2 data: the question about it is answered Ignore.
    for (CollectionQuestionBox *box : window->findChildren<CollectionQuestionBox *>()) {
      if (box->isVisible()) {
        box->button(QMessageBox::Ignore)->click();
      }
    }
    if (queue.collectionCount() == 0 || runtime->mainTimer().CurrentSpeed() == 0) {
      return false;
    }
    const QueueTreeNode *c = queue.collection(0);
    const int shown =
        queue.data(queue.indexForNode(c, QueueModel::ColStatus), QueueModel::PercentRole).toInt();
    return shown >= 15 && shown <= 70 && c->RunningParts > 0;
  };
  ASSERT_TRUE(spinUntil(midway, 30000))
      << queue.collectionCount() << " collections, speed " << runtime->mainTimer().CurrentSpeed()
      << ", shown "
      << (queue.collectionCount() > 0
              ? queue
                    .data(queue.indexForNode(queue.collection(0), QueueModel::ColStatus),
                          QueueModel::PercentRole)
                    .toInt()
              : -1)
      << ", running " << (queue.collectionCount() > 0 ? queue.collection(0)->RunningParts : -1)
      << ", connected " << runtime->connected() << ", paused " << runtime->pauseDown() << ", state "
      << (queue.collectionCount() > 0 ? int(queue.collection(0)->State) : -1);
  window->queueView()->tree()->expandAll();
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    QString errors;
    ASSERT_TRUE(window->ChangeLanguage(code, &errors)) << qPrintable(errors);
    for (const QSize size : {QSize(1600, 1000), QSize(800, 600)}) {
      window->resize(size);
      QTest::qWait(1100); // a second of the main timer at this size
      const QImage picture = window->grab().toImage();
      ASSERT_FALSE(picture.isNull());
      EXPECT_TRUE(picture.save(screenshots::screenshotPath(
          QStringLiteral("window_live_download_%1_%2").arg(code).arg(size.width()))));
    }
  }
  runtime->setConnected(false);
}

} // namespace
