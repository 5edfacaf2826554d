// Undocked tabs: a tab dragged off the page control becomes a window of its
// own; closing that window puts the tab back. Their placements are kept in
// misc/undocked.zdk.
#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/TZendrikMainForm.h"
#include "shell/ui/TabPlaces.h"
#include "shell/ui/UndockedLayout.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <array>

namespace {
void raiseWhenShown(QWidget *main, const QList<QPointer<QWidget>> &windows, int triesLeft);
} // namespace

bool TZendrikMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Close) {
    // The user closes an undocked tab's window: the tab goes back.
    for (auto it = m_undocked.cbegin(); it != m_undocked.cend(); ++it) {
      if (it.value() == watched && !m_exiting) {
        const QString name = it.key()->objectName();
        QTimer::singleShot(0, this, [this, name] { DockTab(name); });
        break;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TZendrikMainForm::dockAtRelease(int from, const QPoint &globalPos) {
  // Runs after the tab strip has handled the release, so hiding the tab here
  // cannot pull it from under the strip's own handling.
  const int now = m_pages->currentIndex();
  if (from < 0 || from >= m_pages->count() || now < 0) {
    return;
  }
  if (now != from) {
    m_pages->tabBar()->moveTab(now, from);
  }
  const bool outside = !m_pages->rect().contains(m_pages->mapFromGlobal(globalPos));
  const QString sheet = m_pages->widget(from)->objectName();
  // The user zone is undocked only by its saved flag, never by a drag.
  if (outside && !m_options->DisableUndocking && sheet != QLatin1String("userzone_tabsheet")) {
    if (QWidget *window = UndockTab(sheet)) {
      // The user made it: it comes in front and takes the focus once it is
      // on the screen, whatever the window manager does with a new window.
      const QList<QPointer<QWidget>> made{window};
      QTimer::singleShot(0, this, [this, made] { raiseWhenShown(this, made, 100); });
    }
  }
}

namespace {

bool exposed(const QWidget *window) {
  const QWindow *handle = window->windowHandle();
  return !handle || handle->isExposed();
}

// Brings the windows in front of `main` (the last one active) once `main`
// and they are on the screen; tries again a little later while they are not.
void raiseWhenShown(QWidget *main, const QList<QPointer<QWidget>> &windows, int triesLeft) {
  if (!main->isVisible()) {
    return;
  }
  bool shown = exposed(main);
  for (const QPointer<QWidget> &window : windows) {
    shown = shown && (!window || !window->isVisible() || exposed(window));
  }
  if (!shown && triesLeft > 0) {
    QTimer::singleShot(
        20, main, [main, windows, triesLeft] { raiseWhenShown(main, windows, triesLeft - 1); });
    return;
  }
  QWidget *last = nullptr;
  for (const QPointer<QWidget> &window : windows) {
    if (window && window->isVisible()) {
      window->raise();
      last = window;
    }
  }
  if (last) {
    last->activateWindow();
  }
}

} // namespace

QWidget *TZendrikMainForm::undockedWindow(const QString &sheetName) const {
  return m_undocked.value(tabSheet(sheetName));
}

QWidget *TZendrikMainForm::UndockTab(const QString &sheetName) {
  QWidget *sheet = tabSheet(sheetName);
  const int key = MainFormLayout::undockIndex(sheetName);
  if (!sheet || key < 0) {
    return nullptr;
  }
  if (QWidget *open = m_undocked.value(sheet)) {
    return open;
  }
  emit tabUndocking(sheetName);
  const int index = m_pages->indexOf(sheet);
  // A window of its own, owned by the main window (shown and hidden with it),
  // with the sheet's content moved into it.
  auto *window = new QWidget(this, Qt::Window);
  window->setObjectName(sheetName + QStringLiteral("_undocked"));
  window->setWindowTitle(m_pages->tabText(index));
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  auto *layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  QLayout *from = sheet->layout();
  while (QLayoutItem *item = from->takeAt(0)) {
    if (QWidget *w = item->widget()) {
      layout->addWidget(w);
    }
    delete item;
  }
  const bool maximised = restoreUndockedPlacement(key, window);
  KeepFrameOnScreen(window); // the title bar too, once the frame is known
  sheet->setProperty("zendrikUndocked", true);
  m_pages->setTabVisible(index, false);
  m_undocked.insert(sheet, window);
  UndockedTabs[size_t(key)] = true;
  window->installEventFilter(this);
  if (maximised) {
    window->showMaximized();
  } else {
    window->show();
  }
  return window;
}

QString TZendrikMainForm::undockedLayoutFile() const {
  // Beside config.zdk in the folder "misc".
  return m_layoutFile.isEmpty()
             ? QString()
             : QFileInfo(m_layoutFile).absolutePath() + QStringLiteral("/undocked.zdk");
}

bool TZendrikMainForm::restoreUndockedPlacement(int key, QWidget *window) {
  // A place not saved yet is the screen's top left corner at 800x600, cut
  // to the screen.
  const QRect first(0, 0, 800, 600);
  const QString file = undockedLayoutFile();
  IniFile ini;
  if (file.isEmpty() || !ini.load(file)) {
    window->setGeometry(PlacementOnScreen(first));
    return false;
  }
  const QString section = QString::fromLatin1(MainFormLayout::UndockableTabs[key].key);
  RestoreUndockedLayout(ini, section, window);
  const QRect saved(ini.readInteger(section, QStringLiteral("Left"), first.x()),
                    ini.readInteger(section, QStringLiteral("Top"), first.y()),
                    ini.readInteger(section, QStringLiteral("Width"), first.width()),
                    ini.readInteger(section, QStringLiteral("Height"), first.height()));
  window->setGeometry(PlacementOnScreen(saved));
  return ini.readInteger(section, QStringLiteral("State"), 0) == 2;
}

void TZendrikMainForm::saveUndockedPlacements() {
  const QString file = undockedLayoutFile();
  if (file.isEmpty() || m_undocked.isEmpty()) {
    return;
  }
  // The whole file is read and written back, so other tabs' sections stay.
  IniFile ini;
  ini.load(file);
  for (auto it = m_undocked.cbegin(); it != m_undocked.cend(); ++it) {
    const int key = MainFormLayout::undockIndex(it.key()->objectName());
    QWidget *window = it.value();
    const QString section = QString::fromLatin1(MainFormLayout::UndockableTabs[key].key);
    const QRect normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry()
                                                                        : window->geometry();
    ini.writeInteger(section, QStringLiteral("Left"), normal.x());
    ini.writeInteger(section, QStringLiteral("Top"), normal.y());
    ini.writeInteger(section, QStringLiteral("Height"), normal.height());
    ini.writeInteger(section, QStringLiteral("Width"), normal.width());
    ini.writeInteger(section, QStringLiteral("State"),
                     window->isMaximized() ? 2 : (window->isMinimized() ? 1 : 0));
    SaveUndockedLayout(ini, section, window);
  }
  ini.save(file);
}

void TZendrikMainForm::DockTab(const QString &sheetName) {
  QWidget *sheet = tabSheet(sheetName);
  if (!m_undocked.contains(sheet)) {
    return;
  }
  saveUndockedPlacements();
  QWidget *window = m_undocked.take(sheet);
  QLayout *from = window->layout();
  while (QLayoutItem *item = from->takeAt(0)) {
    if (QWidget *w = item->widget()) {
      sheet->layout()->addWidget(w);
    }
    delete item;
  }
  sheet->setProperty("zendrikUndocked", false);
  const int index = m_pages->indexOf(sheet);
  m_pages->setTabVisible(index, true);
  m_pages->setCurrentIndex(index);
  UndockedTabs[size_t(MainFormLayout::undockIndex(sheetName))] = false;
  window->removeEventFilter(this);
  window->hide();
  window->deleteLater();
  emit tabDocked(sheetName);
}

void TZendrikMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (m_firstShowDone) {
    return;
  }
  // The tabs saved as undocked become windows at the first show.
  m_firstShowDone = true;
  m_startLayout.reset();
  SetTreeAutofocus(m_options->Autofocus);
  // In the order the windows have always come up in, so they stack alike.
  static const std::vector<const char *> StartOrder = PlaceTabs<const char *>(
      {"download_queue_tabsheet", "par2_tabsheet", "rss_tabsheet", SearchTab::NzbSearch,
       SearchTab::NzbIndex, SearchTab::NzbKing, "userzone_tabsheet", SearchTab::Binsearch,
       "newsgroup_tabsheet", "xpat_tabsheet", "explorer_tabsheet", "log_tabsheet",
       SearchTab::NzbClub},
      [](const SearchTabKeys &row, bool) { return row.sheet; });
  const MainFormLayout::UndockFlags wanted = UndockedTabs;
  QList<QPointer<QWidget>> opened;
  for (const char *sheet : StartOrder) {
    const int key = MainFormLayout::undockIndex(QString::fromLatin1(sheet));
    if (key >= 0 && wanted[size_t(key)]) {
      opened << UndockTab(QString::fromLatin1(sheet));
    }
  }
  if (!opened.isEmpty()) {
    // They were shown before this window; once it is up they come in front.
    QTimer::singleShot(0, this, [this, opened] { raiseWhenShown(this, opened, 100); });
  }
}
