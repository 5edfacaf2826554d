// Undocked tabs: a tab dragged off the page control becomes a window of its
// own; closing that window puts the tab back. Their placements are kept in
// misc/undocked.zdk.
#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

bool TZendrikMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_pages->tabBar()) {
    // Tabs reorder live as they are dragged. A drag that ends outside the
    // page control undocks the tab (unless undocking is disabled); one that
    // ends elsewhere outside the tab strip puts the tab back where it was.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      m_dragStartIndex =
          m_pages->tabBar()->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragStartIndex >= 0) {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      const int from = m_dragStartIndex;
      m_dragStartIndex = -1;
      if (!m_pages->tabBar()->rect().contains(mouse->position().toPoint()) &&
          from < m_pages->count()) {
        dockAtRelease(from, mouse->globalPosition().toPoint());
      }
    }
  } else if (event->type() == QEvent::Close) {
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
  const int now = m_pages->currentIndex();
  const bool outside = !m_pages->rect().contains(m_pages->mapFromGlobal(globalPos));
  // The user zone is undocked only by its saved flag, never by a drag.
  if (outside && !m_options->DisableUndocking && m_pages->widget(now) &&
      m_pages->widget(from)->objectName() != QLatin1String("userzone_tabsheet")) {
    if (now != from) {
      m_pages->tabBar()->moveTab(now, from);
    }
    if (QWidget *window = UndockTab(m_pages->widget(from)->objectName())) {
      window->move(globalPos - QPoint(20, 10));
    }
    return;
  }
  if (now != from) {
    QTimer::singleShot(0, this, [this, now, from] { m_pages->tabBar()->moveTab(now, from); });
  }
}

namespace {

// The undockable tab sheets, in the order of the keys of [Undocked tabs].
const char *const UndockableSheets[13] = {
    "download_queue_tabsheet", "par2_tabsheet",     "rss_tabsheet",      "nzbsrch_tabsheet",
    "nzbclub_tabsheet",        "nzbindex_tabsheet", "userzone_tabsheet", "binsearch_tabsheet",
    "newsgroup_tabsheet",      "xpat_tabsheet",     "explorer_tabsheet", "log_tabsheet",
    "NZBKing_tabsheet"};

int undockIndex(const QString &sheetName) {
  for (int i = 0; i < 13; ++i) {
    if (sheetName == QLatin1String(UndockableSheets[i])) {
      return i;
    }
  }
  return -1;
}

} // namespace

QWidget *TZendrikMainForm::undockedWindow(const QString &sheetName) const {
  return m_undocked.value(tabSheet(sheetName));
}

QWidget *TZendrikMainForm::UndockTab(const QString &sheetName) {
  QWidget *sheet = tabSheet(sheetName);
  const int key = undockIndex(sheetName);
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
  window->resize(qMax(400, sheet->width()), qMax(300, sheet->height()));
  const bool maximised = restoreUndockedPlacement(key, window);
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
  const QString file = undockedLayoutFile();
  IniFile ini;
  if (file.isEmpty() || !ini.load(file)) {
    return false;
  }
  const QString section = QString::fromLatin1(MainFormLayout::UndockedTabKeys[key]);
  if (!ini.valueExists(section, QStringLiteral("Width"))) {
    return false;
  }
  const QRect saved(ini.readInteger(section, QStringLiteral("Left"), window->x()),
                    ini.readInteger(section, QStringLiteral("Top"), window->y()),
                    ini.readInteger(section, QStringLiteral("Width"), window->width()),
                    ini.readInteger(section, QStringLiteral("Height"), window->height()));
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
    const int key = undockIndex(it.key()->objectName());
    QWidget *window = it.value();
    const QString section = QString::fromLatin1(MainFormLayout::UndockedTabKeys[key]);
    const QRect normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry()
                                                                        : window->geometry();
    ini.writeInteger(section, QStringLiteral("Left"), normal.x());
    ini.writeInteger(section, QStringLiteral("Top"), normal.y());
    ini.writeInteger(section, QStringLiteral("Height"), normal.height());
    ini.writeInteger(section, QStringLiteral("Width"), normal.width());
    ini.writeInteger(section, QStringLiteral("State"),
                     window->isMaximized() ? 2 : (window->isMinimized() ? 1 : 0));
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
  UndockedTabs[size_t(undockIndex(sheetName))] = false;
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
  SetTreeAutofocus(m_options->Autofocus);
  // In the order the windows have always come up in, so they stack alike.
  static const char *const StartOrder[13] = {
      "download_queue_tabsheet", "par2_tabsheet",    "rss_tabsheet",      "nzbsrch_tabsheet",
      "nzbindex_tabsheet",       "NZBKing_tabsheet", "userzone_tabsheet", "binsearch_tabsheet",
      "newsgroup_tabsheet",      "xpat_tabsheet",    "explorer_tabsheet", "log_tabsheet",
      "nzbclub_tabsheet"};
  const std::array<bool, 13> wanted = UndockedTabs;
  for (const char *sheet : StartOrder) {
    const int key = undockIndex(QString::fromLatin1(sheet));
    if (key >= 0 && wanted[size_t(key)]) {
      UndockTab(QString::fromLatin1(sheet));
    }
  }
}
