#pragma once

#include "setup/ProviderLoginTest.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ServerWizardHost;

// The provider server wizard ("User-server setup"): the account's user name
// and password, a plain or TLS connection, the speed class of the line and
// the KabelDeutschland box. OK tests the login against one of the
// provider's two sites with the program's NNTP client; a failure says why
// and switches to the other site for the next try, a success writes the
// two server groups through the host, connects when [Startup] Connect is
// on and closes the window after a short look at "Everything looks good".
class Tsetupwizardform : public QDialog {
  Q_OBJECT
public:
  explicit Tsetupwizardform(ServerWizardHost &host, QWidget *parent = nullptr);
  ~Tsetupwizardform() override;

  // The time the success stays on screen before the window closes.
  void setCloseDelay(int ms) { m_closeDelayMs = ms; }

  // The servers were written by this window.
  bool serversWritten() const { return m_serversWritten; }
  // The next test goes to the provider's second site.
  bool UseSecondSite() const { return m_useSecondSite; }

  // The status image: -1 none, 0 success, 1 failure.
  int statusImage() const { return m_statusImage; }
  // The status line in the window's language, or in English for the log.
  QString statusText(bool english = false) const;

  void ok_buttonClick();
  void cancel_buttonClick();
  void internet_kabelbw_checkboxClick();

signals:
  // The servers were written (before the window closes).
  void serversSetUp();

protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

private:
  enum class Status {
    None,
    NoUserName,
    NoPassword,
    Checking,
    UnableToConnect,
    UnableToAuth,
    NoVolume,
    NotResponding,
    AllGood
  };

  void buildControls();
  void LockControls();
  void UnlockControls();
  void AbortTest();
  void TestRequestDone(ProviderLoginTest::Outcome outcome);
  void WriteProviderServers();
  void finishSetup();
  void setStatus(Status status, int image, const QString &detail = {});
  void showStatus();

  ServerWizardHost &m_host;
  ProviderLoginTest m_test;
  bool m_useSecondSite = false;
  bool m_serversWritten = false;
  bool m_finishing = false;
  int m_closeDelayMs = 1500;
  Status m_status = Status::None;
  int m_statusImage = -1;
  QString m_statusDetail;

  QGroupBox *m_logindata = nullptr;
  QLineEdit *m_username = nullptr;
  QLineEdit *m_password = nullptr;
  QGroupBox *m_connection = nullptr;
  QRadioButton *m_regular = nullptr;
  QRadioButton *m_ssl = nullptr;
  QGroupBox *m_ic = nullptr;
  QRadioButton *m_slow = nullptr;
  QRadioButton *m_normal = nullptr;
  QRadioButton *m_fast = nullptr;
  QCheckBox *m_kabel = nullptr;
  QLabel *m_statusIcon = nullptr;
  QLabel *m_statusLabel = nullptr;
  QPushButton *m_ok = nullptr;
  QPushButton *m_cancel = nullptr;
};
