/*
 * Shows on the desktop which post-processing step is running, and holds the pause button down for
 * it. ShowRepairing and ShowUnraring set the icons and the taskbar for a step, and ShowIdle takes
 * them back. The pause calls share the globals defined here, and without a desktop no method shows
 * anything.
 */
#include "postprocess/PostProcessIndication.h"

bool Par2ThreadIdle = false;
bool PausedByPostProcessing = false;
bool PauseButtonWasDown = false;

void TPostProcessIndication::ShowRepairing(bool TaskIconStays) {
  if (!m_desktop) {
    return;
  }
  m_desktop->SetTrayIconList(QStringLiteral("OrangeZ16"));
  if (!TaskIconStays) {
    m_desktop->SetApplicationIcon(QStringLiteral("OrangeZ16"));
  }
  m_desktop->SetTaskbarProgress(IPostProcessDesktop::Progress::Error, 0);
  m_desktop->SetOverlayIcon(1);
}

void TPostProcessIndication::ShowUnraring(bool TaskIconStays) {
  if (!m_desktop) {
    return;
  }
  m_desktop->SetTrayIconList(QStringLiteral("PurpleZ16"));
  if (!TaskIconStays) {
    m_desktop->SetApplicationIcon(QStringLiteral("PurpleZ16"));
  }
  m_desktop->SetTaskbarProgress(IPostProcessDesktop::Progress::Paused, 0);
  m_desktop->SetOverlayIcon(0);
}

void TPostProcessIndication::ShowIdle() {
  if (!m_desktop) {
    return;
  }
  m_desktop->SetTrayIconList(QStringLiteral("GreenZ16"));
  m_desktop->SetApplicationIcon(QString());
  m_desktop->SetTaskbarProgress(IPostProcessDesktop::Progress::Hidden, 0);
  m_desktop->SetOverlayIcon(-1);
}

void TPostProcessIndication::PauseDownloads() {
  // Read before the button is pressed below. Pause and restore must alternate: a second pause in a
  // row would record the button as down, and the restore would leave it so.
  PauseButtonWasDown = m_desktop && m_desktop->PauseButtonDown();
  PausedByPostProcessing = true;
  if (m_desktop) {
    m_desktop->SetPauseButtonDown(true);
  }
}

void TPostProcessIndication::RestoreDownloads() {
  PausedByPostProcessing = false;
  if (m_desktop) {
    m_desktop->SetPauseButtonDown(PauseButtonWasDown);
  }
}

void TPostProcessIndication::SetProgressPosition(int Percent) {
  if (m_desktop) {
    m_desktop->SetTaskbarProgressPosition(Percent);
  }
}

void TPostProcessIndication::ReportUnrarState(int State, bool TrayBalloon,
                                              const QString &CollectionName,
                                              const QString &Destination) {
  // State 3 also comes for a set without RAR archives; its empty Destination keeps the balloon
  // away.
  if (m_desktop && State == 3 && TrayBalloon && !Destination.isEmpty()) {
    m_desktop->ShowTrayBalloon(QStringLiteral("Unrar complete"), CollectionName, Destination);
  }
}
