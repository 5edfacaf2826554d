/*
 * Runs a login attempt as a chain of client events. start() arms the timer and connects,
 * requestDone() follows a good connect with Authenticate and a good login with Quit, and finish()
 * stops the timer, lets go of the client and emits the outcome. A non-null m_client marks a
 * running test; it is already null when finished() is emitted.
 */
#include "setup/ProviderLoginTest.h"

#include "engine/nntp/TNntpCli.h"

ProviderLoginTest::ProviderLoginTest(QObject *parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, [this] { finish(Outcome::Timeout); });
}

ProviderLoginTest::~ProviderLoginTest() {
  dropClient();
}

void ProviderLoginTest::start(const Request &request) {
  abort();
  m_lastResponse.clear();
  m_connectError.clear();
  m_client = std::make_unique<TSslNntpCli>();
  m_client->Host = request.Host;
  m_client->Port = request.Port;
  m_client->UserName = request.UserName;
  m_client->PassWord = request.Password;
  m_client->setSslEnable(request.UseSSL);
  m_client->setCaFile(m_caFile);
  m_client->OnRequestDone = [this](TNntpRequest kind, int errCode) {
    requestDone(int(kind), errCode);
  };
  // Armed before Connect, so a single time-out spans connecting and logging in together.
  m_timer.start(m_timeoutMs);
  try {
    m_client->Connect();
  } catch (const NntpException &) {
    finish(Outcome::ConnectFailed);
  }
}

void ProviderLoginTest::abort() {
  m_timer.stop();
  dropClient();
}

void ProviderLoginTest::dropClient() {
  if (!m_client) {
    return;
  }
  // Its events go with it: the abort's own request-done is never heard.
  m_client->OnRequestDone = nullptr;
  m_client->Abort();
  m_client.reset();
}

void ProviderLoginTest::requestDone(int kind, int errCode) {
  if (!m_client) {
    return;
  }
  // Just the low 16 bits decide: 0x10000 counts as success, 0x10001 as a failure.
  const bool failed = (errCode & 0xFFFF) != 0;
  switch (TNntpRequest(kind)) {
  case TNntpRequest::nntpConnect:
    if (failed) {
      m_connectError = m_client->ConnectErrorText();
      finish(Outcome::ConnectFailed);
      return;
    }
    try {
      m_client->Authenticate();
    } catch (const NntpException &) {
      finish(Outcome::AuthRefused); // a user name or password that cannot be sent
    }
    return;
  case TNntpRequest::nntpAuthenticate:
    m_lastResponse = m_client->LastResponse();
    if (failed) {
      finish(m_lastResponse.toLower().contains(QStringLiteral("downloadvolumen"))
                 ? Outcome::NoVolume
                 : Outcome::AuthRefused);
      return;
    }
    // The login has already succeeded here, so a QUIT that cannot be sent does not change the
    // outcome.
    if (m_client->State() == TNntpState::nntpReady) {
      try {
        m_client->Quit();
      } catch (const NntpException &) {
      }
    }
    finish(Outcome::Success);
    return;
  default:
    return;
  }
}

void ProviderLoginTest::finish(Outcome outcome) {
  m_timer.stop();
  if (outcome == Outcome::Success && m_client) {
    // The QUIT goes out before the connection is let go; a server that does
    // not close is left after two seconds.
    TSslNntpCli *client = m_client.release();
    // The client no longer belongs to m_client, so a new test or this object's destruction does
    // not cut the QUIT short; from here it has to delete itself.
    client->OnRequestDone = [client](TNntpRequest kind, int) {
      if (kind == TNntpRequest::nntpQuit || kind == TNntpRequest::nntpAbort) {
        client->OnRequestDone = nullptr;
        client->deleteLater();
      }
    };
    // The client is also the timer's context: if it is deleted earlier, this call never runs.
    QTimer::singleShot(2000, client, [client] { client->deleteLater(); });
  } else {
    dropClient();
  }
  emit finished(outcome);
}
