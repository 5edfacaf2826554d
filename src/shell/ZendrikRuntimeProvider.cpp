// The provider account's quota, refund and version check.
#include "engine/DownloadResults.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "shell/ProviderServices.h"
#include "shell/ZendrikRuntime.h"

// Passes refund, quota and version requests to the provider's services and brings their answers
// back to the download results, the log or the error box. Without a provider object a request is
// silently dropped. The account is set again before each refund and quota request, so changed
// login data counts from the next one on.
void ZendrikRuntime::SendRefundRequest(const QString &bytes) {
  if (!m_provider) {
    return;
  }
  m_provider->setAccount(AccountUser, AccountPassword);
  // Asked for inside the post-processing thread's synchronised call: sent
  // from the event loop, its outcome handled when it comes.
  m_provider->refund().SendRefundRequest(bytes, [this, bytes](bool granted) {
    if (!granted) {
      transmitmsg(false, QStringLiteral("Refund request for %1 bytes was not answered").arg(bytes),
                  1);
    }
    // Runs whether granted or not: workFinished counts a busy refund as work, so this outcome may
    // be the last thing a quitting run waits for.
    checkQuitWhenDone();
  });
}

void ZendrikRuntime::RequestQuotaAsync() {
  if (!m_provider) {
    return;
  }
  m_provider->setAccount(AccountUser, AccountPassword);
  m_provider->quota().RequestQuotaAsync();
}

void ZendrikRuntime::mtb_newversion_buttonClick() {
  if (m_provider) {
    m_provider->version().start();
  }
}

void ZendrikRuntime::RequestQuotaSync() {
  if (!m_provider) {
    return;
  }
  m_provider->setAccount(AccountUser, AccountPassword);
  if (!m_provider->quota().RequestQuotaSync()) {
    ShowQuotaError(LangText(LangConst::hov_err_quota_server));
  }
}

void ZendrikRuntime::QuotaAnswered(qint64 bytes) {
  m_engine->results().SetRemainingQuota(bytes);
}

void ZendrikRuntime::ShowQuotaError(const QString &text) {
  if (m_errorBox) {
    m_errorBox(text);
  }
}
