#include "shell/ui/ShellSkins.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace {

bool isGrey(const QColor &colour) {
  return colour.alpha() != 0 && colour.hslSaturation() <= 60;
}

// Whether an icon's greys are dark on the whole (a symbolic icon's ink),
// rather than light (a white page with a grey edge, which reads already).
bool inkIsDark(const QImage &image) {
  double lightness = 0;
  double weight = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = QColor::fromRgba(line[x]);
      if (isGrey(colour)) {
        lightness += colour.lightness() * colour.alpha();
        weight += colour.alpha();
      }
    }
  }
  return weight > 0 && lightness / weight < 128;
}

// Greys (a symbolic icon's ink and its shades) get the opposite lightness;
// the coloured parts of an icon keep theirs, and so does an icon whose greys
// are light.
QPixmap lightened(const QPixmap &pixmap) {
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  if (!inkIsDark(image)) {
    return pixmap;
  }
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = QColor::fromRgba(line[x]);
      if (!isGrey(colour)) {
        continue;
      }
      const QColor light = QColor::fromHsl(colour.hslHue(), colour.hslSaturation(),
                                           255 - colour.lightness(), colour.alpha());
      line[x] = light.rgba();
    }
  }
  QPixmap result = QPixmap::fromImage(image);
  result.setDevicePixelRatio(pixmap.devicePixelRatio());
  return result;
}

// The folders' icon of a file list as it reads on the skin, and the plain
// file's (a ZIP folder's rows show it); files on disk keep the desktop's
// icons of their types. Made on the main thread for one skin and never
// changed: the list's model asks it from its own thread.
class SkinFileIcons : public QFileIconProvider {
public:
  explicit SkinFileIcons(const QPalette &skin)
      : m_skin(skin), m_folder(SkinIconVariant(QFileIconProvider::icon(Folder), skin)),
        m_file(SkinIconVariant(QFileIconProvider::icon(File), skin)) {}

  const QPalette &skin() const { return m_skin; }
  QIcon icon(IconType type) const override {
    return type == Folder ? m_folder : type == File ? m_file : QFileIconProvider::icon(type);
  }
  QIcon icon(const QFileInfo &info) const override {
    return info.isDir() && !info.isRoot() ? m_folder : QFileIconProvider::icon(info);
  }

private:
  QPalette m_skin;
  QIcon m_folder;
  QIcon m_file;
};

// A file list model's folder icons, kept as long as the model: the model's
// thread, which may still read the icons of a skin before, ends with it.
class FileIconsHolder : public QObject {
public:
  FileIconsHolder(QFileSystemModel *files, const QPalette &skin) : QObject(files), Icons(skin) {}
  SkinFileIcons Icons;
};

// The model's folder icons for the skin.
void giveFileIcons(QFileSystemModel *files, const QPalette &skin) {
  const QList<FileIconsHolder *> kept =
      files->findChildren<FileIconsHolder *>(Qt::FindDirectChildrenOnly);
  if (!kept.isEmpty() && kept.last()->Icons.skin() == skin) {
    return;
  }
  files->setIconProvider(&(new FileIconsHolder(files, skin))->Icons);
}

// Remembers the original icons of one window's actions and tabs while a dark
// skin shows their variants.
class SkinIconKeeper : public QObject {
public:
  explicit SkinIconKeeper(QWidget *window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("SkinIconKeeper"));
  }

  void apply(const QPalette &skin) {
    m_skin = skin;
    for (QAction *action : m_window->findChildren<QAction *>()) {
      if (!m_actions.contains(action)) {
        m_actions.insert(action, {action->icon(), 0});
        connect(action, &QAction::changed, this, [this, action] { iconChanged(action); });
        connect(action, &QObject::destroyed, this, [this, action] { m_actions.remove(action); });
      }
      show(action);
    }
    for (QTabWidget *tabs : m_window->findChildren<QTabWidget *>()) {
      for (int i = 0; i < tabs->count(); ++i) {
        QWidget *page = tabs->widget(i);
        if (!m_tabs.contains(page)) {
          connect(page, &QObject::destroyed, this, [this, page] { m_tabs.remove(page); });
        }
        // A tab whose icon the program changed since keeps the new one.
        if (!m_tabs.contains(page) || tabs->tabIcon(i).cacheKey() != m_tabs[page].shown) {
          m_tabs.insert(page, {tabs->tabIcon(i), 0});
        }
        Kept &kept = m_tabs[page];
        const QIcon icon = SkinIconVariant(kept.original, m_skin);
        kept.shown = icon.cacheKey();
        tabs->setTabIcon(i, icon);
      }
    }
    // The toolbars' overflow buttons carry the style's arrow, not an action.
    for (QToolButton *button :
         m_window->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
      if (!m_buttons.contains(button)) {
        m_buttons.insert(button, button->icon());
        connect(button, &QObject::destroyed, this, [this, button] { m_buttons.remove(button); });
      }
      button->setIcon(SkinIconVariant(m_buttons.value(button), m_skin));
    }
    for (QMenu *menu : m_window->findChildren<QMenu *>()) {
      menu->setPalette(IsDarkPalette(skin) ? skin : QPalette());
    }
    // The file lists' folder icons (the Explorer's tree and list).
    for (QFileSystemModel *files : m_window->findChildren<QFileSystemModel *>()) {
      giveFileIcons(files, skin);
    }
  }

private:
  struct Kept {
    QIcon original;
    qint64 shown = 0; // the cache key of the icon set here
  };

  void show(QAction *action) {
    Kept &kept = m_actions[action];
    const QIcon icon = SkinIconVariant(kept.original, m_skin);
    kept.shown = icon.cacheKey();
    m_setting = true;
    action->setIcon(icon);
    m_setting = false;
  }

  // An icon the program sets while the skin is on becomes the new original.
  void iconChanged(QAction *action) {
    Kept &kept = m_actions[action];
    if (m_setting || action->icon().cacheKey() == kept.shown) {
      return;
    }
    kept.original = action->icon();
    show(action);
  }

  QWidget *m_window;
  QPalette m_skin;
  bool m_setting = false;
  QHash<QAction *, Kept> m_actions;
  QHash<QWidget *, Kept> m_tabs;
  QHash<QToolButton *, QIcon> m_buttons;
};

} // namespace

bool IsDarkPalette(const QPalette &skin) {
  return skin.color(QPalette::Window).lightness() < 128;
}

QIcon SkinIconVariant(const QIcon &icon, const QPalette &skin) {
  if (icon.isNull() || !IsDarkPalette(skin)) {
    return icon;
  }
  QIcon variant;
  for (const int side : {16, 22, 24, 32, 48}) {
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
      const QPixmap pixmap = icon.pixmap(QSize(side, side), QIcon::Normal, state);
      if (!pixmap.isNull()) {
        variant.addPixmap(lightened(pixmap), QIcon::Normal, state);
      }
    }
  }
  return variant;
}

void ApplySkinIcons(QWidget *window, const QPalette &skin) {
  auto *keeper = static_cast<SkinIconKeeper *>(
      window->findChild<QObject *>(QStringLiteral("SkinIconKeeper"), Qt::FindDirectChildrenOnly));
  if (keeper == nullptr) {
    if (!IsDarkPalette(skin)) {
      return; // the icons are the originals still
    }
    keeper = new SkinIconKeeper(window);
  }
  keeper->apply(skin);
}
