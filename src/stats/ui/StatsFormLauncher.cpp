/*
 * Keeps a single statistics window: the guarded pointer turns null once the window is deleted, so
 * the next open builds another.
 */
#include "stats/ui/StatsFormLauncher.h"

StatsFormLauncher::StatsFormLauncher(TStatsForm::Context context, QWidget *owner)
    : QObject(owner), m_context(std::move(context)), m_owner(owner) {}

TStatsForm *StatsFormLauncher::open() {
  if (m_form.isNull()) {
    m_form = new TStatsForm(m_context, m_owner);
    m_form->showRestored();
  } else {
    m_form->raise();
    m_form->activateWindow();
  }
  return m_form;
}
