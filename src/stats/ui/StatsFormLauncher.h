#pragma once

#include "stats/ui/TStatsForm.h"

#include <QObject>
#include <QPointer>

// Opens the statistics window for the main window's Stats button: made and
// shown only while none is open, otherwise the open one is raised; closing
// it frees it.
class StatsFormLauncher : public QObject {
  Q_OBJECT
public:
  StatsFormLauncher(TStatsForm::Context context, QWidget *owner);

  TStatsForm *open();
  TStatsForm *form() const { return m_form; }

private:
  TStatsForm::Context m_context;
  QPointer<QWidget> m_owner;
  QPointer<TStatsForm> m_form;
};
