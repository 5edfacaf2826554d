/*
 * Builds the About dialog, whose picture is painted in code instead of loaded from a file. The
 * constructor stacks the picture and the text labels in one column, sizes the dialog to them and
 * then places it over its owner. A click on the link goes through url_labelClick, which opens the
 * same HomePage address the label was built from. The dialog deletes itself when closed, so
 * callers must not keep a plain pointer to it.
 */
#include "shell/ui/TAboutform.h"

#include "foundation/ui/LanguageHook.h"
#include "shell/ProgramIdentity.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The program's picture: its name on a green tile, mirrored below as a
// fading reflection.
QPixmap programPicture() {
  constexpr int Width = 183;
  constexpr int Height = 96;
  // The tile takes the upper 62 rows, which leaves 96 - 62 = 34 for the reflection.
  constexpr int Tile = 62;
  QPixmap picture(Width, Height);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QImage face(Width, Tile, QImage::Format_ARGB32_Premultiplied);
  face.fill(Qt::transparent);
  {
    // The inner block ends this painter before face is drawn and mirrored below; an image should
    // not be read while a painter is still active on it.
    QPainter f(&face);
    f.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, Tile);
    fill.setColorAt(0, QColor(0x5B, 0xC2, 0x36));
    fill.setColorAt(1, QColor(0x1E, 0x6B, 0x12));
    f.setBrush(fill);
    f.setPen(QPen(QColor(0x12, 0x40, 0x0B), 1.5));
    f.drawRoundedRect(QRectF(2, 2, Width - 4, Tile - 4), 12, 12);
    QFont font;
    font.setBold(true);
    font.setPixelSize(34);
    f.setFont(font);
    f.setPen(Qt::white);
    f.drawText(QRect(0, 0, Width, Tile), Qt::AlignCenter, QStringLiteral("Zendrik"));
  }
  p.drawImage(0, 0, face);
  QImage mirror = face.mirrored(false, true);
  {
    QPainter m(&mirror);
    // DestinationIn keeps the mirror's own colours and scales their opacity by the gradient's
    // alpha: 110 of 255, about 43 percent, at the top, falling to nothing at row 34. The
    // gradient's black never shows.
    m.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(0, 0, 0, Height - Tile);
    fade.setColorAt(0, QColor(0, 0, 0, 110));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    m.fillRect(mirror.rect(), fade);
  }
  // Only the first 34 rows of the mirror are copied, the part that fits below the tile.
  p.drawImage(0, Tile, mirror, 0, 0, Width, Height - Tile);
  return picture;
}

QLabel *label(const char *name, const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignHCenter);
  return l;
}

} // namespace

QString TAboutform::HomePage() {
  return QStringLiteral("https://zendrik.example.org/");
}

TAboutform::TAboutform(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Aboutform"));
  setProperty("languageSection", QStringLiteral("TAboutform"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(185, 257);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 8);
  auto *picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("image"));
  picture->setPixmap(programPicture());
  picture->setAlignment(Qt::AlignHCenter);
  layout->addWidget(picture);
  QLabel *version = label("version", VersionText, this);
  QFont bold = version->font();
  bold.setBold(true);
  version->setFont(bold);
  layout->addWidget(version);
  layout->addWidget(label("date", BuildDate, this));
  layout->addWidget(label("author", QStringLiteral("The Zendrik developers, GPL 3"), this));
  QLabel *about =
      label("about_label",
            QStringLiteral(
                "For latest version, news, talks, comments, suggestions join: #zendrik @EFNet"),
            this);
  about->setWordWrap(true);
  layout->addWidget(about);
  layout->addStretch(1);
  m_url = label("url_label", QStringLiteral("<a href=\"%1\">%1</a>").arg(HomePage()), this);
  m_url->setTextFormat(Qt::RichText);
  m_url->setCursor(Qt::PointingHandCursor);
  // With this off QLabel emits linkActivated instead of opening the address itself, so each click
  // passes through url_labelClick.
  m_url->setOpenExternalLinks(false);
  connect(m_url, &QLabel::linkActivated, this, [this] { url_labelClick(); });
  layout->addWidget(m_url);

  new LanguageHook(this);
  // Centred over the main window.
  adjustSize();
  if (owner != nullptr) {
    const QRect main = owner->frameGeometry();
    // Uses the final width and height, so it has to follow adjustSize. With the owner at x 100 and
    // 800 wide, a dialog 200 wide goes to 100 + 400 - 100 = 400.
    move(main.x() + main.width() / 2 - width() / 2, main.y() + main.height() / 2 - height() / 2);
  }
}

void TAboutform::url_labelClick() {
  QDesktopServices::openUrl(QUrl(HomePage()));
}
