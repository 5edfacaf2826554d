/*
 * Switches the indication on in the constructor and back to idle in the destructor, both through
 * the thread's Sync, with m_paused carrying the pause decision between them.
 */
#include "postprocess/TPar2BusyScope.h"

#include "postprocess/PostProcessIndication.h"
#include "postprocess/TPar2thread.h"

TPar2BusyScope::TPar2BusyScope(TPar2thread &Thread, Kind What) : m_thread(Thread) {
  const TPar2Settings &s = Thread.Settings();
  m_paused = What == Repairing ? s.PauseWhileRepairing : s.PauseWhileUnraring;
  TPostProcessIndication *ind = Thread.Indication();
  if (!ind) {
    return;
  }
  const bool stays = s.TaskIconStays;
  const bool pause = m_paused;
  Thread.Sync([ind, What, stays, pause] {
    if (pause) {
      ind->PauseDownloads();
    }
    if (What == Repairing) {
      ind->ShowRepairing(stays);
    } else {
      ind->ShowUnraring(stays);
    }
  });
}

TPar2BusyScope::~TPar2BusyScope() {
  TPostProcessIndication *ind = m_thread.Indication();
  if (!ind) {
    return;
  }
  // Uses the choice stored at construction, so a setting changed meanwhile can't unbalance
  // PauseDownloads and RestoreDownloads.
  const bool pause = m_paused;
  m_thread.Sync([ind, pause] {
    if (pause) {
      ind->RestoreDownloads();
    }
    ind->ShowIdle();
  });
}
