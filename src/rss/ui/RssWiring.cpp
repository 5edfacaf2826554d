#include "rss/ui/RssWiring.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "rss/RssConversion.h"
#include "rss/RssDatabase.h"
#include "rss/ui/RssPages.h"
#include "rss/ui/TRSSSetupForm.h"
#include "shell/ui/EnterNameDialogHost.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QVBoxLayout>

RssWiring::RssWiring(TZendrikMainForm &window, const QString &miscFolder,
                     const RssImportSink &importSink, const Clock &clock)
    : m_window(&window) {
  QString error;
  if (!prepareDatabase(miscFolder, &error)) {
    transmitmsg(false, QStringLiteral("[RSS] ") + error, 2);
    ShowErrorBox(&window, LangText(LangConst::main_errormsg5), window.windowTitle());
    // The older settings are carried over once: after a failed conversion
    // the feeds start empty and the old files stay as they are, never read
    // again. Without even an empty database there are no feed tabs to read:
    // the one box names the fault, a second one would only repeat it, and
    // the next start tries again.
    QString emptyError;
    if (CreateEmptyRSSDatabase(miscFolder, &emptyError)) {
      transmitmsg(false,
                  QStringLiteral("[RSS] The older RSS settings were not carried over; "
                                 "rssfilters.zdk and rsstree.zdk are kept as they were."),
                  2);
    } else {
      transmitmsg(false, QStringLiteral("[RSS] ") + emptyError, 2);
      m_loaded = true;
    }
  }
  m_pages = new RssPages(QDir(miscFolder).filePath(RssDatabase::fileName()));
  m_pages->setImportSink(importSink);
  m_pages->setClock(&clock);
  m_nameDialog = std::make_unique<EnterNameDialogHost>(&window);
  m_pages->setNameDialog(m_nameDialog.get());
  if (QWidget *sheet = window.tabSheet(QStringLiteral("rss_tabsheet"))) {
    auto *layout = sheet->layout() ? sheet->layout() : new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
  } else {
    m_pages->setParent(&window);
    m_pages->hide();
  }
  connect(&window, &TZendrikMainForm::openWindowRequested, this, [this](const QString &button) {
    if (button == QLatin1String("mtb_rss_button")) {
      openSetup();
    }
  });
  window.installEventFilter(this);
  m_pages->installEventFilter(this);
  // Every tab writes its state before the program ends.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    m_loaded = true; // nothing opens while closing
    if (m_pages) {
      m_pages->closeAll();
    }
  });
  if (window.isVisible()) {
    loadFeeds();
  }
}

RssWiring::~RssWiring() {
  if (m_pages) {
    m_pages->closeAll();
    m_pages->setNameDialog(nullptr); // the pages may outlive this
  }
}

RssPages *RssWiring::pages() const {
  return m_pages;
}

bool RssWiring::prepareDatabase(const QString &miscFolder, QString *error) {
  const QDir misc(miscFolder);
  if (QFile::exists(misc.filePath(RssDatabase::fileName()))) {
    return true;
  }
  if (!CreateRSSDatabase(miscFolder, error)) {
    return false;
  }
  QFile::remove(misc.filePath(QStringLiteral("rssfilters.zdk")));
  QFile::remove(misc.filePath(QStringLiteral("rsstree.zdk")));
  return true;
}

TRSSSetupForm *RssWiring::openSetup() {
  if (!m_setup && m_pages) {
    m_setup = new TRSSSetupForm(*m_pages, m_window);
    m_setup->setWindowFlag(Qt::Window);
  }
  if (m_setup) {
    m_setup->show();
    m_setup->raise();
    m_setup->activateWindow();
  }
  return m_setup;
}

bool RssWiring::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Show && !m_loaded && m_pages) {
    if (watched == m_pages) {
      loadFeeds(); // shown whole from its first picture
    } else if (watched == m_window) {
      // Out of sight the feeds wait for the window's first picture.
      m_window->afterFirstPaint(this, [this] { loadFeeds(); });
    }
  }
  return QObject::eventFilter(watched, event);
}

void RssWiring::loadFeeds() {
  if (m_loaded || !m_pages) {
    return;
  }
  m_loaded = true;
  m_pages->removeEventFilter(this);
  m_pages->LoadAndApplyRSSFeed();
}
