/*
 * Collects the outcomes of a batch of searches: follow() connects each tab, ended() marks them
 * off, and the call that completes the batch emits the joined failures, or nothing when none
 * failed.
 */
#include "search/ui/GlobalSearchReport.h"

#include "foundation/LangConsts.h"
#include "search/ui/WebSearchTab.h"

void GlobalSearchReport::follow(const QList<QPair<QString, WebSearchTab *>> &started) {
  // A new global search replaces the one still followed: its failures are
  // in its tabs' status lines.
  for (const Followed &f : std::as_const(m_followed)) {
    if (f.Tab) {
      disconnect(f.Tab, nullptr, this, nullptr);
    }
  }
  m_followed.clear();
  for (const auto &[caption, tab] : started) {
    m_followed.append({caption, tab, false, {}});
    connect(tab, &WebSearchTab::requestFinished, this, [this, tab] { ended(tab); });
    connect(tab, &QObject::destroyed, this, [this, tab] { ended(tab); });
  }
}

void GlobalSearchReport::ended(WebSearchTab *tab) {
  bool all = true;
  for (Followed &f : m_followed) {
    // A tab's QPointer is already null when destroyed() arrives, so the tab is matched as an entry
    // without a tab that has not ended, and it counts as ended with no failure.
    if (f.Tab == tab || (!f.Tab && !f.Ended)) {
      if (!f.Ended && f.Tab) {
        f.Failure = f.Tab->lastFailure();
        disconnect(f.Tab, nullptr, this, nullptr);
      }
      f.Ended = true;
    }
    all = all && f.Ended;
  }
  if (!all) {
    return;
  }
  QStringList lines;
  for (const Followed &f : std::as_const(m_followed)) {
    if (!f.Failure.isEmpty()) {
      lines << f.Caption + QStringLiteral(": ") + f.Failure;
    }
  }
  // Cleared before the signal, so a slot may call follow() again.
  m_followed.clear();
  if (!lines.isEmpty()) {
    emit failed(LangText(LangConst::globalsearch_failed) + QLatin1Char('\n') +
                lines.join(QLatin1Char('\n')));
  }
}
