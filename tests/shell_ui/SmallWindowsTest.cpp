// The NFO viewer, the About window and the close question: what they show in
// English and German, the settings the viewer keeps, its links (caught here,
// never handed to a browser), broken files, and their pictures.
#include "PlainMainForm.h"
#include "SmallWindowTestSupport.h"
#include "foundation/Options.h"
#include "shell/NfoText.h"
#include "shell/ProgramIdentity.h"
#include "shell/ui/CloseQuestionBox.h"
#include "shell/ui/NfoWindowList.h"
#include "shell/ui/ShellSkins.h"
#include "shell/ui/TAboutform.h"
#include "shell/ui/TNFOform.h"
#include "support/TestWaits.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

using namespace smallwindows;

namespace {

// Catches every URL of its schemes while it lives.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  // QDesktopServices calls the handler by its slot name, so "open" has to match the slot below and
  // the class needs Q_OBJECT. From here on, openUrl() with one of these schemes ends in this
  // object and starts no browser.
  explicit UrlCatcher(QStringList schemes) : m_schemes(std::move(schemes)) {
    for (const QString &scheme : m_schemes) {
      QDesktopServices::setUrlHandler(scheme, this, "open");
    }
  }
  // The handlers are registered for the whole process, so they are given back here; otherwise a
  // later test's link would still be directed to this object after its end.
  ~UrlCatcher() override {
    for (const QString &scheme : m_schemes) {
      QDesktopServices::unsetUrlHandler(scheme);
    }
  }
  // Holds the addresses in the order they were opened, so a test can check both the count and the
  // target.
  QList<QUrl> opened;

public slots:
  void open(const QUrl &url) { opened << url; }

private:
  QStringList m_schemes;
};

// Raw bytes as they stand in a file, not UTF-8. The literal is split before "e an alle" because a
// hex escape takes in every hex digit that follows it, and the "e" would become part of the
// escape.
const QByteArray NfoArt = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                          "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
                          "\xBA  \xB0\xB1\xB2\xDB  Holiday.Movie.2026  \xDB\xB2\xB1\xB0   \xBA\r\n"
                          "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                          "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"
                          "\r\n"
                          "  Size.....: 2.9 GB      Format: MKV\r\n"
                          "  Info.....: http://www.example.com/holiday\r\n"
                          "  Gr\x81\xE1"
                          "e an alle \x01\r\n";

class SmallWindows : public ::testing::Test {
protected:
  // The log queue is shared by the whole process, so it is emptied for the tests that count
  // entries. Centered is off so that the stored left and top decide where a viewer opens.
  void SetUp() override {
    LogQueue.clear();
    options.Centered = false;
    options.NFOFormLeft = 40;
    options.NFOFormTop = 30;
    options.NFOFormWidth = 500;
    options.NFOFormHeight = 360;
  }
  // The viewers are closed while the options they work with still exist; then the language and the
  // log go back to their starting state for the next test.
  void TearDown() override {
    list.closeAll();
    backToEnglish();
    LogQueue.clear();
  }
  // Returns the full path in the temporary folder. The bytes are on disk by the time the caller
  // gets the path, since the QFile closes itself at the end of the function. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  QString writeFile(const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }

  QTemporaryDir dir;
  // Declared before the list, and so destroyed after it: the list and its viewers read these
  // options and write back to them.
  TOptions options;
  NfoWindowList list{options, nullptr};
};

} // namespace

TEST_F(SmallWindows, NfoFileShowsItsArtInCodePage437) {
  // The second argument marks the window as the queue's preview, which hides "Save NFO" in its
  // menu; the tests that pass false get the entry.
  ASSERT_TRUE(list.openFile(writeFile("Holiday.Movie.2026.nfo", NfoArt), true));
  ASSERT_EQ(list.windows().size(), 1);
  TNFOform *viewer = list.windows().first();
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Holiday.Movie.2026.nfo"));
  const QString text = viewer->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("╔═════"))) << qPrintable(text);
  EXPECT_TRUE(text.contains(QStringLiteral("░▒▓█  Holiday.Movie.2026  █▓▒░")));
  // The last line of the file mixes letters outside ASCII with a control byte, so this fails if
  // the bytes are read as Latin-1 or UTF-8, or if control bytes are dropped.
  EXPECT_TRUE(text.contains(QStringLiteral("Grüße an alle ☺")));
  EXPECT_TRUE(viewer->nfomemo()->isReadOnly());
  EXPECT_EQ(viewer->nfomemo()->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Opened at the stored place, since Centered is off.
  EXPECT_EQ(viewer->pos(), QPoint(40, 30));
  EXPECT_EQ(viewer->size(), QSize(500, 360));
  // The queue's preview has no "Save NFO".
  viewer->notespopPopup();
  EXPECT_FALSE(viewer->action(QStringLiteral("savenfo_menuitem"))->isVisible());
  EXPECT_FALSE(viewer->action(QStringLiteral("screencenter_menuitem"))->isChecked());
}

namespace {

// How many pixels of the picture have this colour.
int pixelsOf(const QImage &picture, const QColor &colour) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // Compares the plain RGB values, because QColor's own comparison also looks at the alpha
      // value and the colour model, which may differ for the same visible colour.
      count += picture.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
  }
  return count;
}

} // namespace

// The viewer of the main window in each skin, and through a skin change while
// it is open: its background and text in the skin's window colours, its
// links in a colour that stands out from that background.
TEST_F(SmallWindows, NfoViewerTakesTheSkinsColoursAndFollowsItsChange) {
  PlainMainForm window(options);
  TZendrikMainForm &form = *window.form;
  // Chosen before the viewer exists, so the first round of the loop checks the colours it was
  // created with, and the later rounds check that it follows a change.
  form.setSkinIndex(2);
  // Declared after the main window, so the list and its viewers go before the form they were
  // given.
  NfoWindowList viewers(options, &form);
  // The row of wide letters gives enough pixels in the pure text colour, as smoothed edges are
  // blended with the background. The link stands alone in the last block, where the loop looks for
  // it.
  TNFOform *viewer =
      viewers.open(QStringLiteral("dark.nfo"),
                   QStringLiteral("WWWWWWWW\nInfo: http://www.example.com/x"), false);
  viewer->show();
  // Ends on the skin it began with, so a viewer that picks up a skin only once, or keeps colours
  // of the one before, fails.
  for (const int skin : {2, 0, 1, 2}) {
    form.setSkinIndex(skin);
    const QPalette expected = ShellSkinPalette(form.SkinNames().at(skin));
    const QColor back = expected.color(QPalette::Base);
    const QColor text = expected.color(QPalette::Text);
    QPlainTextEdit *memo = viewer->nfomemo();
    EXPECT_EQ(memo->palette().color(QPalette::Base), back) << skin;
    EXPECT_EQ(memo->palette().color(QPalette::Text), text) << skin;
    const QImage picture = memo->viewport()->grab().toImage();
    // The text is short, so the background has to fill more than half of the viewport; a palette
    // that is set but not painted would fail here.
    EXPECT_GT(pixelsOf(picture, back), picture.width() * picture.height() / 2) << skin;
    EXPECT_GT(pixelsOf(picture, text), 10) << skin;
    // The link colour is read from the formats of the block's layout, which are laid over the text
    // for display, and not from the character formats stored in the document.
    const QList<QTextLayout::FormatRange> links = memo->document()->lastBlock().layout()->formats();
    ASSERT_FALSE(links.isEmpty()) << skin;
    const QColor link = links.first().format.foreground().color();
    // Lightness runs from 0 to 255, so a difference above 90 keeps the link readable on dark and
    // light backgrounds alike.
    EXPECT_GT(qAbs(link.lightness() - back.lightness()), 90) << skin;
  }
}

TEST_F(SmallWindows, BrokenNfoFilesOpenNothingAndSayWhy) {
  QString error;
  const QString missing = dir.filePath("missing.nfo");
  EXPECT_FALSE(list.openFile(missing, true, &error));
  EXPECT_TRUE(error.contains(missing)) << qPrintable(error);
  // takeLog() also empties the queue, so the count after the next failure covers that failure
  // alone.
  QStringList log = takeLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("could not be read"))) << qPrintable(log[0]);

  // One byte over the limit is the smallest file that must be refused.
  const QString huge = writeFile("huge.nfo", QByteArray(NfoText::MaxFileBytes + 1, 'x'));
  EXPECT_FALSE(list.openFile(huge, true, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << qPrintable(error);
  EXPECT_EQ(takeLog().size(), 1);
  EXPECT_TRUE(list.windows().isEmpty());

  // Any byte at all decodes: binary garbage shows, it does not stop the viewer.
  QByteArray garbage;
  // As 37 is odd, each run of 256 steps gives every byte value once, so 4096 bytes hold each value
  // 16 times, zero included. For example, i = 7 gives 259, which is cut to 3.
  for (int i = 0; i < 4096; ++i) {
    garbage.append(char((i * 37) & 0xFF));
  }
  EXPECT_TRUE(list.openFile(writeFile("garbage.nfo", garbage), true));
  const QString shown = list.windows().first()->text();
  EXPECT_GT(shown.size(), 3000);
  // The input holds zero bytes, and none of them may reach the text as a null character.
  EXPECT_FALSE(shown.contains(QChar(0)));
}

TEST_F(SmallWindows, NfoViewerKeepsSizePlaceAndFontOfTheLastClosed) {
  TNFOform *first = list.open(QStringLiteral("one.nfo"), QStringLiteral("first"), false);
  TNFOform *second = list.open(QStringLiteral("two.nfo"), QStringLiteral("second"), false);
  ASSERT_EQ(list.windows().size(), 2);
  first->show();
  second->show();
  // Differs from the 500 x 360 of SetUp, so the values checked below can only come from this
  // viewer.
  second->resize(420, 300);
  QFont font = second->nfomemo()->font();
  font.setPointSize(13);
  font.setBold(true);
  second->applyFont(font);
  // Esc in the text closes the viewer and its settings stay.
  QTest::keyClick(second->nfomemo(), Qt::Key_Escape);
  // Runs the deletions that closing has posted. processEvents() would leave them waiting when
  // called outside an event loop, and the closed viewer could still be counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(list.windows().size(), 1);
  EXPECT_EQ(options.NFOFormWidth, 420);
  EXPECT_EQ(options.NFOFormHeight, 300);
  EXPECT_EQ(options.FontSize, 13);
  // Bold alone is stored as 1.
  EXPECT_EQ(options.FontStyle, 1);

  // Word wrap switched in one viewer wraps it at once and the next one too.
  first->notespopPopup();
  first->action(QStringLiteral("wordwrap_menuitem"))->trigger();
  EXPECT_EQ(first->nfomemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  TNFOform *third = list.open(QStringLiteral("three.nfo"), QStringLiteral("third"), false);
  EXPECT_EQ(third->nfomemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // The third viewer takes the size and font that the second one left in the options, though the
  // first is still open with its own.
  EXPECT_EQ(third->size(), QSize(420, 300));
  EXPECT_EQ(third->nfomemo()->font().pointSize(), 13);
  third->notespopPopup();
  EXPECT_TRUE(third->action(QStringLiteral("savenfo_menuitem"))->isVisible());

  // Centred opens in the middle of the screen whatever Left and Top say.
  third->action(QStringLiteral("screencenter_menuitem"))->trigger();
  EXPECT_TRUE(options.Centered);
  TNFOform *fourth = list.open(QStringLiteral("four.nfo"), QString(), false);
  // The whole screen counts here, not just the part free of panels. With the stored 420 x 300, a
  // screen of 800 x 600 at the origin would give 190, 150.
  const QRect screen = fourth->screen()->geometry();
  EXPECT_EQ(fourth->pos(), QPoint(screen.x() + (screen.width() - 420) / 2,
                                  screen.y() + (screen.height() - 300) / 2));

  // Shut-down frees the viewers without storing their settings.
  fourth->resize(200, 200);
  list.closeAll();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(list.windows().isEmpty());
  EXPECT_EQ(options.NFOFormWidth, 420);
}

TEST_F(SmallWindows, NfoLinkOpensWithOneClickAndSelectionsGoToTheClipboard) {
  // "file" is caught as well, so that a file: address which does open is counted here as a failure
  // and reaches no other program.
  UrlCatcher browser({"http", "https", "file"});
  TNFOform *viewer = list.open(QStringLiteral("links.nfo"),
                               QStringLiteral("plain line\nsee http://example.com/x now\n"
                                              "file:///etc/passwd"),
                               false);
  viewer->show();
  // The clicks are aimed with cursor positions, which need the window shown and its text laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer, testWaitMs(5000)));
  QPlainTextEdit *memo = viewer->nfomemo();
  // Turns a block number and a column into a point in the viewport. The cursor's rectangle lies at
  // the left edge of the character, so two pixels to the right lands on the character itself.
  const auto pointAt = [memo](int block, int column) {
    QTextCursor cursor(memo->document()->findBlockByNumber(block));
    cursor.setPosition(cursor.position() + column);
    return memo->cursorRect(cursor).center() + QPoint(2, 0);
  };
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, pointAt(1, 10));
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("http://example.com/x")));
  // Plain text and a file: address open nothing.
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, pointAt(0, 3));
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, pointAt(2, 5));
  EXPECT_EQ(browser.opened.size(), 1);

  // Releasing the button over a selection copies it and clears it.
  QTextCursor select(memo->document()->firstBlock());
  // Stops before the line break, so the clipboard gets exactly "plain line".
  select.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  memo->setTextCursor(select);
  // The release lands on the link on purpose: without the selection it would open the address a
  // second time.
  const QPoint at = pointAt(1, 10);
  // Sent without a press, because a full click would drop the selection before the release
  // arrives. The list of held buttons is empty, as Qt reports it once the button is up.
  QMouseEvent release(QEvent::MouseButtonRelease, at, memo->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(memo->viewport(), &release);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("plain line"));
  EXPECT_FALSE(memo->textCursor().hasSelection());
  EXPECT_EQ(browser.opened.size(), 1); // a release that copied opens no link
}

TEST_F(SmallWindows, NfoViewerSavesItsText) {
  TNFOform *viewer = list.open(QStringLiteral("keep.nfo"), QStringLiteral("╔═╗\nline"), false);
  const QString path = dir.filePath("kept.nfo");
  ASSERT_TRUE(viewer->saveTo(path));
  QFile file(path);
  // Text mode turns CRLF into a single line feed, so the comparison holds whichever line ending
  // was written.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("╔═╗\nline"));
  // A folder that does not exist is reported through the result; it is not created on the way.
  EXPECT_FALSE(viewer->saveTo(dir.filePath("no/such/folder/kept.nfo")));
}

TEST_F(SmallWindows, AboutWindowShowsVersionAndOpensTheHomePage) {
  UrlCatcher browser({"https"});
  TAboutform about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("version"))->text(), VersionText);
  EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("date"))->text(), BuildDate);
  EXPECT_TRUE(about.findChild<QLabel *>(QStringLiteral("about_label"))
                  ->text()
                  .contains(QStringLiteral("#zendrik @EFNet")));
  // Emits the label's signal directly, which tests the connection without having to find the
  // link's place on the screen.
  emit about.urlLabel()->linkActivated(TAboutform::HomePage());
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_EQ(browser.opened[0], QUrl(TAboutform::HomePage()));
}

TEST_F(SmallWindows, CloseQuestionKeepsItsNotAgainBox) {
  struct Case {
    bool tick;
    QMessageBox::StandardButton press;
    bool yes;
    bool askAgain;
  };
  for (const Case &c :
       {Case{false, QMessageBox::Yes, true, true}, Case{true, QMessageBox::No, false, false},
        Case{true, QMessageBox::Yes, true, false}}) {
    // Ask() blocks in its own event loop, so the answer has to be queued beforehand; the timer
    // fires once that loop runs and the box is the active modal widget.
    QTimer::singleShot(0, [c] {
      auto *box = qobject_cast<CloseQuestionBox *>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      box->checkBox()->setChecked(c.tick);
      box->button(c.press)->click();
    });
    // Starts as the opposite of the expected value, so a call that leaves it untouched fails. The
    // first case expects true and therefore starts with false.
    bool askAgain = !c.askAgain;
    EXPECT_EQ(CloseQuestionBox::Ask(nullptr, &askAgain), c.yes);
    // The tick counts whichever button is pressed: the second case answers No and still turns the
    // question off.
    EXPECT_EQ(askAgain, c.askAgain);
  }
}

class SmallWindowsInLanguage : public SmallWindows,
                               public ::testing::WithParamInterface<const char *> {};

TEST_P(SmallWindowsInLanguage, TextsAndPictures) {
  const QString language = QString::fromLatin1(GetParam());
  // Comes before the first window is made, so each of them is built with the texts of this
  // language. TearDown() goes back to English.
  useLanguage(language);
  const bool german = language == QLatin1String("de");

  CloseQuestionBox question;
  EXPECT_EQ(question.windowTitle(),
            german ? QStringLiteral("Programm beenden?") : QStringLiteral("Close application?"));
  EXPECT_EQ(question.text(), german ? QStringLiteral("Wollen Sie Zendrik wirklich beenden?")
                                    : QStringLiteral("Do you really want to close Zendrik?"));
  EXPECT_EQ(question.checkBox()->text(), german
                                             ? QStringLiteral("Diese Meldung nicht mehr anzeigen")
                                             : QStringLiteral("Do not display this message again"));
  EXPECT_EQ(question.button(QMessageBox::No)->text(),
            german ? QStringLiteral("&Nein") : QStringLiteral("&No"));
  // Shown with show() and not through Ask(), which would block until someone answers.
  question.show();
  takePicture(&question, QStringLiteral("close_question_") + language);

  TAboutform about;
  EXPECT_EQ(about.windowTitle(), german ? QStringLiteral("Über") : QStringLiteral("About"));
  about.show();
  takePicture(&about, QStringLiteral("about_") + language);

  // Read when the viewer opens, so it must be set before openFile(); it gives the picture a wide,
  // low window that fits the art.
  options.NFOFormWidth = 600;
  options.NFOFormHeight = 260;
  ASSERT_TRUE(list.openFile(writeFile("Holiday.Movie.2026.nfo", NfoArt), false));
  TNFOform *viewer = list.windows().first();
  EXPECT_EQ(viewer->action(QStringLiteral("savenfo_menuitem"))->text(),
            german ? QStringLiteral("NFO speichern") : QStringLiteral("Save NFO"));
  EXPECT_EQ(viewer->action(QStringLiteral("wordwrap_menuitem"))->text(),
            german ? QStringLiteral("Zeilenumbruch") : QStringLiteral("Wordwrap"));
  takePicture(viewer, QStringLiteral("nfo_viewer_") + language);

  // A file the viewer cannot read says so in the language.
  QString error;
  EXPECT_FALSE(list.openFile(dir.filePath("gone.nfo"), true, &error));
  EXPECT_TRUE(
      error.startsWith(german ? QStringLiteral("Die NFO-Datei") : QStringLiteral("The NFO file")))
      << qPrintable(error);
}

// Runs the test once for each language. The code also ends each picture's name, so the second run
// does not overwrite the pictures of the first.
INSTANTIATE_TEST_SUITE_P(Languages, SmallWindowsInLanguage, ::testing::Values("en", "de"));

#include "SmallWindowsTest.moc"
