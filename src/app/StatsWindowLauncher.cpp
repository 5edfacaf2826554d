/*
 * Opens the statistics window out of a plugin, one window at a time. The source given to the
 * constructor supplies the factory, which open uses to make the window unless one exists to bring
 * forward. Without a factory, the reason goes to the log and an error box.
 */
#include "app/StatsWindowLauncher.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/TextFormat.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/ProgramPlugin.h"
#include "stats/ui/StatsWindowPlugin.h"

namespace {

const QString PluginFile = QStringLiteral("zendrik_stats_window.so");

struct LoadedPlugin {
  StatsWindowFactory *Factory = nullptr;
  QString Error;
};

LoadedPlugin load() {
  LoadedPlugin plugin;
  QObject *root = ProgramPlugin::load(PluginFile, &plugin.Error);
  plugin.Factory = qobject_cast<StatsWindowFactory *>(root);
  // The library loaded but its root object has another interface, so the loader left no error and
  // one is written here.
  if (root && !plugin.Factory)
    plugin.Error = PluginFile + QStringLiteral(" offers no statistics window");
  return plugin;
}

} // namespace

StatsWindowFactory *StatsWindowLauncher::plugin(QString *Error) {
  // Loaded at the first call only. A failure is kept as well, so later calls return the same error
  // without trying again.
  static const LoadedPlugin plugin = load();
  if (!plugin.Factory && Error)
    *Error = plugin.Error;
  return plugin.Factory;
}

StatsWindowLauncher::StatsWindowLauncher(TStatsForm::Context context, QWidget *owner, Source source)
    : QObject(owner), m_context(std::move(context)), m_owner(owner), m_source(std::move(source)) {}

QWidget *StatsWindowLauncher::open() {
  if (!m_form.isNull()) {
    m_form->raise();
    m_form->activateWindow();
    return m_form;
  }
  QString error;
  StatsWindowFactory *factory = m_source ? m_source(&error) : nullptr;
  if (!factory) {
    const QString text = FormatText(LangText(LangConst::stats_no_window), {error});
    logWithTag(LogTagMain, false, text, 2);
    ShowErrorBox(m_owner, text);
    return nullptr;
  }
  m_form = factory->open(m_context, m_owner);
  return m_form;
}
