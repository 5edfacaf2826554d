/*
 * Shows NFO text in a read-only view and handles the mouse, Escape and skin changes in one event
 * filter, set on the view, its viewport and the owner. The constructor builds view and menu first,
 * then applies the stored settings and the skin, since both work on those widgets. Settings are
 * shared by reference with the rest of the program: the menu toggles write to them at once, while
 * size, position and font are written when the window closes, unless discard was called. Link
 * colouring, the hand cursor and clicks all rely on NfoText, a line at a time.
 */
#include "shell/ui/TNFOform.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/ThemeIcons.h"
#include "shell/NfoText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {} // namespace

// Underlines the web addresses of every line in the link colour.
class NfoLinkHighlighter : public QSyntaxHighlighter {
public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

  // A blue that reads on the background: dark on light skins, light on dark.
  void setBackground(const QColor &background) {
    // lightness() runs from 0 to 255, so 128 splits dark backgrounds from light ones.
    const QColor link =
        background.lightness() < 128 ? QColor(0x6C, 0xB4, 0xFF) : QColor(0x00, 0x66, 0xCC);
    // rehighlight() goes over the whole document again, so it is left out when the colour stays
    // the same.
    if (link != m_link) {
      m_link = link;
      rehighlight();
    }
  }

protected:
  // Qt calls this for each text block, and setFormat counts from the block's start, as the links
  // found in line do.
  void highlightBlock(const QString &line) override {
    QTextCharFormat format;
    format.setForeground(m_link);
    format.setFontUnderline(true);
    for (const NfoText::Link &link : NfoText::linksOf(line)) {
      setFormat(link.Start, link.Length, format);
    }
  }

private:
  QColor m_link = QColor(0x00, 0x66, 0xCC);
};

namespace {

// The settings' font; a family the system lacks (the design font "Terminal")
// gives the system's fixed-pitch font, so text art keeps its columns.
QFont fontOf(const TOptions &settings) {
  QFont font = QFontDatabase::families().contains(settings.FontName)
                   ? QFont(settings.FontName)
                   : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Keeps a bad stored size usable: 0 becomes 4 and 200 becomes 96.
  font.setPointSize(qBound(4, settings.FontSize, 96));
  // FontStyle is a set of bits: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 5 gives
  // bold and underlined. storeSettings packs the same bits, so the two must change together.
  font.setBold(settings.FontStyle & 1);
  font.setItalic(settings.FontStyle & 2);
  font.setUnderline(settings.FontStyle & 4);
  font.setStrikeOut(settings.FontStyle & 8);
  return font;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &caption, bool checkable) {
  auto *item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  item->setCheckable(checkable);
  return item;
}

} // namespace

// settings is kept as a reference and written on closing, so it must outlive the window.
TNFOform::TNFOform(TOptions &settings, QWidget *owner)
    : QWidget(owner, Qt::Window), m_settings(settings) {
  setObjectName(QStringLiteral("NFOform"));
  setProperty("languageSection", QStringLiteral("TNFOform"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(150, 150);
  setWindowIcon(ThemeIcon(QStringLiteral("text-x-generic")));

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_memo = new QPlainTextEdit(this);
  m_memo->setObjectName(QStringLiteral("nfomemo"));
  m_memo->setReadOnly(true);
  m_memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_memo->setFrameShape(QFrame::NoFrame);
  // The view's own menu is turned off; eventFilter opens m_popup in its place.
  m_memo->setContextMenuPolicy(Qt::NoContextMenu);
  m_links = new NfoLinkHighlighter(m_memo->document());
  // Mouse events of a scrolling view arrive at its viewport and key presses at the view itself,
  // hence the two filters.
  m_memo->viewport()->installEventFilter(this);
  // Without tracking, moves are reported only while a button is held, and the cursor would not
  // change over links.
  m_memo->viewport()->setMouseTracking(true);
  m_memo->installEventFilter(this);
  layout->addWidget(m_memo);

  m_popup = new QMenu(this);
  m_popup->setObjectName(QStringLiteral("notespop"));
  QAction *save = menuItem(m_popup, "savenfo_menuitem", QStringLiteral("Save NFO"), false);
  save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  save->setShortcutContext(Qt::WindowShortcut);
  addAction(save); // Ctrl+S works with the menu closed
  connect(save, &QAction::triggered, this, &TNFOform::SaveNFOClick);
  connect(menuItem(m_popup, "screencenter_menuitem", QStringLiteral("Screen center"), true),
          &QAction::triggered, this, &TNFOform::ScreenCenterClick);
  connect(menuItem(m_popup, "wordwrap_menuitem", QStringLiteral("Wordwrap"), true),
          &QAction::triggered, this, &TNFOform::WordwrapClick);
  connect(menuItem(m_popup, "font_menuitem", QStringLiteral("Font..."), false), &QAction::triggered,
          this, &TNFOform::FontClick);

  new LanguageHook(this);
  applySettings();
  // The skin is the owner's palette (a window does not inherit it); a skin
  // change reaches the owner as a palette change.
  if (owner != nullptr) {
    owner->installEventFilter(this);
  }
  applySkin();
}

void TNFOform::applySkin() {
  const QPalette skin = parentWidget() ? parentWidget()->palette() : QGuiApplication::palette();
  QPalette palette = m_memo->palette();
  // The view in the skin's window colours, as the lists of the main window.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, skin.color(group, QPalette::Base));
    palette.setColor(group, QPalette::Text, skin.color(group, QPalette::Text));
  }
  m_memo->setPalette(palette);
  // Must follow the palette, as the link colour is chosen to suit the new background.
  m_links->setBackground(palette.color(QPalette::Base));
}

QAction *TNFOform::action(const QString &objectName) const {
  // Gives null for an unknown name. The names are those set in the constructor, and notespopPopup
  // uses the results unchecked, so rename them in both places.
  return m_popup->findChild<QAction *>(objectName);
}

void TNFOform::applySettings() {
  resize(qMax(150, m_settings.NFOFormWidth), qMax(150, m_settings.NFOFormHeight));
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Centred on the whole screen: a window 600 wide on a screen 1920 wide starts (1920 - 600) / 2 =
  // 660 from its left edge. The stored position is then ignored.
  if (m_settings.Centered && screen != nullptr) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  } else {
    move(m_settings.NFOFormLeft, m_settings.NFOFormTop);
  }
  m_memo->setFont(fontOf(m_settings));
  m_memo->setLineWrapMode(m_settings.WordWrap ? QPlainTextEdit::WidgetWidth
                                              : QPlainTextEdit::NoWrap);
}

void TNFOform::setText(const QString &text) {
  m_memo->setPlainText(text);
}

QString TNFOform::text() const {
  return m_memo->toPlainText();
}

void TNFOform::notespopPopup() {
  action(QStringLiteral("savenfo_menuitem"))->setVisible(!HideSave);
  action(QStringLiteral("screencenter_menuitem"))->setChecked(m_settings.Centered);
  action(QStringLiteral("wordwrap_menuitem"))->setChecked(m_settings.WordWrap);
}

void TNFOform::SaveNFOClick() {
  // Ctrl+S can arrive before the menu was ever prepared, when the item is not hidden yet, so the
  // flag is checked here too.
  if (HideSave) {
    return;
  }
  QString name = windowTitle();
  // The title is the suggested file name: "abc" becomes "abc.nfo", while "abc.NFO" stays as it is.
  if (!name.endsWith(QLatin1String(".nfo"), Qt::CaseInsensitive)) {
    name += QStringLiteral(".nfo");
  }
  // Folder and name are joined as they are, so SaveFolder has to end with a separator.
  const QString path =
      QFileDialog::getSaveFileName(this, LangText(LangConst::str_savefile_caption),
                                   SaveFolder + name, QStringLiteral("NFO file (*.nfo)"));
  if (path.isEmpty()) {
    return;
  }
  if (!saveTo(path)) {
    transmitmsg(false, QStringLiteral("The NFO file %1 could not be written.").arg(path), 2);
  }
}

bool TNFOform::saveTo(const QString &path) const {
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
  // an existing file as it was. commit() also reports an earlier write error, which is why write()
  // is not checked.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    return false;
  }
  file.write(text().toUtf8());
  return file.commit();
}

void TNFOform::ScreenCenterClick() {
  // Only the setting changes; this window stays where it is, and the next viewer reads it in
  // applySettings.
  m_settings.Centered = !m_settings.Centered;
}

void TNFOform::WordwrapClick() {
  m_settings.WordWrap = !m_settings.WordWrap;
  m_memo->setLineWrapMode(m_settings.WordWrap ? QPlainTextEdit::WidgetWidth
                                              : QPlainTextEdit::NoWrap);
}

void TNFOform::FontClick() {
  bool ok = false;
  const QFont font =
      QFontDialog::getFont(&ok, m_memo->font(), this, LangText(LangConst::str_fontdlg_caption));
  if (ok) {
    applyFont(font);
  }
}

void TNFOform::applyFont(const QFont &font) {
  // The settings are not touched here; storeSettings reads the font back from the view on closing.
  m_memo->setFont(font);
}

void TNFOform::storeSettings() {
  // Size without the frame and position with it, the same measures resize() and move() take in
  // applySettings, so a window does not drift from one opening to the next.
  m_settings.NFOFormWidth = width();
  m_settings.NFOFormHeight = height();
  m_settings.NFOFormLeft = pos().x();
  m_settings.NFOFormTop = pos().y();
  const QFont font = m_memo->font();
  m_settings.FontName = font.family();
  // pointSize() is -1 for a font set in pixels; the old size is kept then.
  m_settings.FontSize = font.pointSize() > 0 ? font.pointSize() : m_settings.FontSize;
  m_settings.FontStyle = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) |
                         (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
  // FontColor stays as read: the text takes the skin's colour.
}

void TNFOform::discard() {
  // Has to be set before close(), which runs closeEvent at once.
  m_discarded = true;
  close();
}

void TNFOform::closeEvent(QCloseEvent *event) {
  if (!m_discarded) {
    storeSettings();
  }
  QWidget::closeEvent(event);
}

void TNFOform::openLinkAt(const QPoint &viewportPos) {
  const QTextCursor at = m_memo->cursorForPosition(viewportPos);
  // The position is counted within the block, matching the text passed along with it.
  const QUrl url = NfoText::linkAt(at.block().text(), at.positionInBlock());
  if (!url.isEmpty()) {
    QDesktopServices::openUrl(url);
  }
}

bool TNFOform::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::PaletteChange) {
    applySkin();
    // False lets the owner handle its palette change as well; the filter only listens.
    return false;
  }
  if (watched == m_memo && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  if (watched != m_memo->viewport()) {
    return QWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::ContextMenu) {
    // Item states are brought up to date before the menu shows, since the settings may have
    // changed since it was last open.
    notespopPopup();
    m_popup->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
    return true;
  }
  if (event->type() == QEvent::MouseMove) {
    const QTextCursor at = m_memo->cursorForPosition(static_cast<QMouseEvent *>(event)->pos());
    const bool onLink = !NfoText::linkAt(at.block().text(), at.positionInBlock()).isEmpty();
    m_memo->viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) {
      return false;
    }
    // A selection goes to the clipboard at once; a click opens a link.
    QTextCursor cursor = m_memo->textCursor();
    if (cursor.hasSelection()) {
      // selectedText() separates lines with the Unicode paragraph separator, which other programs
      // may not take as a line break.
      QApplication::clipboard()->setText(
          cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
      // Clearing the selection lets the next plain click count as a click on a link instead of
      // another copy.
      cursor.clearSelection();
      m_memo->setTextCursor(cursor);
    } else if (mouse->button() == Qt::LeftButton) {
      openLinkAt(mouse->pos());
    }
  }
  return false;
}
