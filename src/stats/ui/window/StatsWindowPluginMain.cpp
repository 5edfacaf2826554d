// The statistics window's plugin: its one object makes the windows.
#include "stats/ui/StatsWindowPlugin.h"

#include <QObject>

namespace {

class StatsWindowPlugin : public QObject, public StatsWindowFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID StatsWindowFactory_iid)
  Q_INTERFACES(StatsWindowFactory)
public:
  QWidget *open(const TStatsForm::Context &Context, QWidget *Owner) override {
    auto *form = new TStatsForm(Context, Owner);
    form->showRestored();
    return form;
  }
};

} // namespace

#include "StatsWindowPluginMain.moc"
