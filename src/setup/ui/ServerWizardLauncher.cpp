/*
 * Makes and tracks a single wizard window: open() and runModal() reuse the one in m_window, a
 * pointer that turns null by itself when the closed window is deleted, and otherwise call
 * create().
 */
#include "setup/ui/ServerWizardLauncher.h"

#include "setup/ui/Tsetupwizardform.h"

ServerWizardLauncher::ServerWizardLauncher(ServerWizardHost &host, QWidget *owner)
    : QObject(owner), m_host(host), m_owner(owner) {}

ServerWizardLauncher::~ServerWizardLauncher() {
  delete m_window; // it uses the host, which may go after this
}

Tsetupwizardform *ServerWizardLauncher::create(QWidget *parent) {
  auto *window = new Tsetupwizardform(m_host, parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setCloseDelay(m_closeDelayMs);
  connect(window, &Tsetupwizardform::serversSetUp, this, &ServerWizardLauncher::serversSetUp);
  m_window = window;
  emit opened(window);
  return window;
}

Tsetupwizardform *ServerWizardLauncher::open() {
  if (m_window) {
    m_window->raise();
    m_window->activateWindow();
    return m_window;
  }
  Tsetupwizardform *window = create(m_owner);
  window->setModal(false);
  window->show();
  return window;
}

bool ServerWizardLauncher::runModal(QWidget *parent) {
  Tsetupwizardform *window = m_window;
  if (window) {
    // The modeless one from the start-up goes over the modal caller.
    window->hide();
    // setParent() without the flags would clear the window flag and embed the wizard in the parent
    // as a plain child.
    window->setParent(parent, window->windowFlags());
  } else {
    window = create(parent);
  }
  // Starts from what an already open wizard has written, as its signal came before this
  // connection. The result is kept in a local because the window is gone after exec().
  bool written = window->serversWritten();
  connect(window, &Tsetupwizardform::serversSetUp, this, [&written] { written = true; });
  window->setWindowModality(Qt::ApplicationModal);
  window->exec(); // frees the window as it closes
  return written;
}
