/*
 * Runs one login test at a time and turns its outcome into a status line, a retry or a finished
 * setup. ok_buttonClick() locks the controls and starts m_test, whose finished signal leads to
 * TestRequestDone(). A failure unlocks the controls again, while a success goes on to
 * WriteProviderServers() and, after a delay, finishSetup(). From the write until the close
 * m_finishing blocks OK, Cancel and closing. The status is held as an enum, an image number and a
 * detail text, from which the words are built when needed.
 */
#include "setup/ui/Tsetupwizardform.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/ui/LanguageHook.h"
#include "setup/ProviderServers.h"
#include "setup/ServerWizardHost.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int StatusIconSize = 32;

// The status image: a green tick for success, a red cross for a failure.
QPixmap statusPixmap(int image) {
  QPixmap pixmap(StatusIconSize, StatusIconSize);
  pixmap.fill(Qt::transparent);
  // No image still gives a transparent pixmap of full size.
  if (image < 0) {
    return pixmap;
  }
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(image == 0 ? QColor(0x2E, 0x9E, 0x3A) : QColor(0xD0, 0x2B, 0x2B));
  // The circle starts at 1 and is 30 wide, which leaves a pixel on each side of the 32 for the
  // smoothed edge.
  painter.drawEllipse(1, 1, StatusIconSize - 2, StatusIconSize - 2);
  painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (image == 0) {
    painter.drawPolyline(QPolygon({QPoint(9, 17), QPoint(14, 22), QPoint(23, 11)}));
  } else {
    painter.drawLine(11, 11, 21, 21);
    painter.drawLine(21, 11, 11, 21);
  }
  return pixmap;
}

// Hands the same pointer back, so a widget can be created, named and stored in one expression.
template <typename T> T *named(T *widget, const char *name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

} // namespace

Tsetupwizardform::Tsetupwizardform(ServerWizardHost &host, QWidget *parent)
    : QDialog(parent), m_host(host) {
  setObjectName(QStringLiteral("setupwizardform"));
  setProperty("languageSection", QStringLiteral("Tsetupwizardform"));
  setWindowTitle(QStringLiteral("User-server setup"));
  buildControls();
  // FormCreate: the account and the remembered choices.
  m_username->setText(host.accountUser());
  m_password->setText(host.accountPassword());
  const TWizardChoices choices = host.wizardChoices();
  m_regular->setChecked(!choices.Wiz_SSL);
  m_ssl->setChecked(choices.Wiz_SSL);
  m_kabel->setChecked(choices.Wiz_KabelD);
  // A rate of 0 checks slow, 1 normal and anything larger fast. Fast is written back as 2, so a
  // remembered 3 would become 2 after a successful run.
  m_slow->setChecked(choices.Wiz_DataRate == 0);
  m_normal->setChecked(choices.Wiz_DataRate == 1);
  m_fast->setChecked(choices.Wiz_DataRate > 1);
  // setChecked() does not send clicked(), the signal the box is connected to, so its effect on the
  // connection type has to be brought about by hand.
  if (choices.Wiz_KabelD) {
    internet_kabelbw_checkboxClick();
  }
  m_useSecondSite = false;
  m_test.setCaFile(host.caFile());
  connect(&m_test, &ProviderLoginTest::finished, this, &Tsetupwizardform::TestRequestDone);

  // The hook's callback builds the status words anew from m_status, so no text in an earlier
  // language has to be kept.
  auto *hook = new LanguageHook(this, [this] { showStatus(); });
  if (!hook->lastErrors().isEmpty()) {
    transmitmsg(false, hook->lastErrors(), 2);
  }
}

Tsetupwizardform::~Tsetupwizardform() {
  // Stops a running test while the form is still whole; m_test is a member and is destroyed right
  // after this body.
  m_test.abort();
}

void Tsetupwizardform::buildControls() {
  m_logindata =
      named(new QGroupBox(QStringLiteral("Holvane usenet login data"), this), "logindata_groupbox");
  auto *login = new QFormLayout(m_logindata);
  m_username = named(new QLineEdit(m_logindata), "username_edit");
  m_password = named(new QLineEdit(m_logindata), "password_edit");
  m_password->setEchoMode(QLineEdit::Password);
  login->addRow(named(new QLabel(QStringLiteral("Username"), m_logindata), "username_label"),
                m_username);
  login->addRow(named(new QLabel(QStringLiteral("Password"), m_logindata), "password_label"),
                m_password);

  m_connection = named(new QGroupBox(QStringLiteral("Type of server connection"), this),
                       "connection_groupbox");
  auto *connectionBox = new QVBoxLayout(m_connection);
  // The radio buttons start without a parent and get the group box as theirs from addWidget(). Qt
  // makes radio buttons with the same parent exclusive, so choosing a speed in the other group
  // leaves the connection type alone.
  m_regular = named(new QRadioButton(QStringLiteral("Regular - non-encrypted connection")),
                    "connection_regular_radiobox");
  m_ssl = named(new QRadioButton(QStringLiteral("SSL - encrypted connection")),
                "connection_ssl_radiobox");
  connectionBox->addWidget(m_regular);
  connectionBox->addWidget(m_ssl);

  m_ic = named(new QGroupBox(QStringLiteral("Type of internet connection"), this), "ic_groupbox");
  auto *icBox = new QVBoxLayout(m_ic);
  m_slow = named(new QRadioButton(QStringLiteral("Slow (0-6Mbit)")), "internet_slow_radiobox");
  m_normal =
      named(new QRadioButton(QStringLiteral("Normal (6-25Mbit)")), "internet_normal_radiobox");
  m_fast = named(new QRadioButton(QStringLiteral("Fast (25-100Mbit)")), "internet_fast_radiobox");
  m_kabel = named(new QCheckBox(QStringLiteral("KabelDeutschland internet provider")),
                  "internet_kabelbw_checkbox");
  for (QWidget *w : {static_cast<QWidget *>(m_slow), static_cast<QWidget *>(m_normal),
                     static_cast<QWidget *>(m_fast), static_cast<QWidget *>(m_kabel)}) {
    icBox->addWidget(w);
  }
  connect(m_kabel, &QCheckBox::clicked, this, &Tsetupwizardform::internet_kabelbw_checkboxClick);

  m_statusIcon = named(new QLabel(this), "status_image");
  // The fixed size keeps the place of the image free while there is none, so the text does not
  // move when one appears.
  m_statusIcon->setFixedSize(StatusIconSize, StatusIconSize);
  m_statusIcon->setPixmap(statusPixmap(-1));
  m_statusLabel = named(new QLabel(this), "status_label");
  m_statusLabel->setWordWrap(true);
  QFont bold = m_statusLabel->font();
  bold.setBold(true);
  m_statusLabel->setFont(bold);
  m_statusLabel->setMinimumHeight(StatusIconSize);
  auto *status = new QHBoxLayout;
  status->addWidget(m_statusIcon, 0, Qt::AlignTop);
  status->addWidget(m_statusLabel, 1);

  m_ok = named(new QPushButton(QStringLiteral("OK"), this), "ok_button");
  m_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cancel_button");
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &Tsetupwizardform::ok_buttonClick);
  connect(m_cancel, &QPushButton::clicked, this, &Tsetupwizardform::cancel_buttonClick);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);

  auto *page = new QVBoxLayout(this);
  page->addWidget(m_logindata);
  page->addWidget(m_connection);
  page->addWidget(m_ic);
  page->addLayout(status);
  page->addLayout(buttons);
  setMinimumWidth(420);
}

void Tsetupwizardform::internet_kabelbw_checkboxClick() {
  // The cable provider's box needs TLS on port 80; the selection stays when
  // it is unchecked again.
  if (m_kabel->isChecked()) {
    // Checking SSL unchecks the regular button through their exclusive group, so the button
    // disabled next is not the selected one.
    m_ssl->setChecked(true);
    m_regular->setEnabled(false);
  } else {
    m_regular->setEnabled(true);
  }
}

// Disabling a group box disables the fields inside it. Cancel is locked as well, but Esc and the
// window's close button still reach reject() and closeEvent(), which abort the test.
void Tsetupwizardform::LockControls() {
  for (QWidget *w : {static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_cancel),
                     static_cast<QWidget *>(m_logindata), static_cast<QWidget *>(m_connection),
                     static_cast<QWidget *>(m_ic)}) {
    w->setEnabled(false);
  }
}

// A regular button disabled by the KabelDeutschland box stays disabled here: enabling a parent in
// Qt does not enable a child that was disabled by its own call.
void Tsetupwizardform::UnlockControls() {
  for (QWidget *w : {static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_cancel),
                     static_cast<QWidget *>(m_logindata), static_cast<QWidget *>(m_connection),
                     static_cast<QWidget *>(m_ic)}) {
    w->setEnabled(true);
  }
}

void Tsetupwizardform::AbortTest() {
  m_test.abort();
}

void Tsetupwizardform::ok_buttonClick() {
  // The method is public, so it can be called during the closing delay even though the button is
  // locked.
  if (m_finishing) {
    return;
  }
  LockControls();
  setStatus(Status::None, -1);
  const TProviderSettings provider = m_host.provider();
  // The checks for empty input below look at the results of these two calls, not at the raw
  // fields.
  const QString user = ProviderUserName(m_username->text(), provider);
  const QString password = ProviderPassword(m_password->text());
  if (user.isEmpty()) {
    setStatus(Status::NoUserName, 1);
    // Unlocking has to come before setFocus(), because a disabled widget does not take the focus.
    UnlockControls();
    m_username->setFocus();
    return;
  }
  if (password.isEmpty()) {
    setStatus(Status::NoPassword, 1);
    UnlockControls();
    m_password->setFocus();
    return;
  }
  setStatus(Status::Checking, -1);
  // WriteProviderServers() reads both fields again after the test. Putting the checked values back
  // into the locked fields makes the account that is saved the one that was tested.
  m_username->setText(user); // shown without the provider's domain
  m_password->setText(password);

  ProviderLoginTest::Request request;
  // The name sent to the server comes from loginName(); the field and the saved account keep the
  // short form.
  request.UserName = provider.loginName(user);
  request.Password = password;
  request.UseSSL = m_ssl->isChecked();
  // The choice of site changes the host, while the port follows the encryption and the
  // KabelDeutschland box.
  request.Host = provider.host(request.UseSSL, m_useSecondSite);
  request.Port = provider.port(request.UseSSL, m_kabel->isChecked());
  transmitmsg(
      true,
      QStringLiteral("Server wizard: testing the login at %1:%2").arg(request.Host, request.Port),
      0);
  m_test.start(request);
}

void Tsetupwizardform::TestRequestDone(ProviderLoginTest::Outcome outcome) {
  using Outcome = ProviderLoginTest::Outcome;
  if (outcome == Outcome::Success) {
    WriteProviderServers();
    return;
  }
  // Any failure switches the site, a refused login included. Starting from the first site, three
  // failing presses of OK test the first, the second and the first again; nothing is retried
  // without a press.
  m_useSecondSite = !m_useSecondSite;
  switch (outcome) {
  case Outcome::ConnectFailed:
    // The error text is copied into the status here, before AbortTest() ends the test it belongs
    // to.
    setStatus(Status::UnableToConnect, 1, m_test.connectErrorText());
    break;
  case Outcome::NoVolume:
    setStatus(Status::NoVolume, 1);
    break;
  case Outcome::Timeout:
    setStatus(Status::NotResponding, 1);
    break;
  // Outcomes without a case of their own are reported as a refused login.
  default:
    setStatus(Status::UnableToAuth, 1);
    break;
  }
  // The dialog shows it in its language, the log in English.
  transmitmsg(true, QStringLiteral("Server wizard: ") + statusText(true), 1);
  UnlockControls();
  AbortTest();
}

void Tsetupwizardform::WriteProviderServers() {
  // Set before anything is written, so the window cannot be closed between taking the servers and
  // finishSetup().
  m_finishing = true;
  setStatus(Status::AllGood, 0);
  // repaint() draws at once. An ordinary update would wait for the event loop, which does not run
  // again until the host has taken the servers.
  m_statusIcon->repaint();
  m_statusLabel->repaint();
  TWizardChoices choices;
  choices.Wiz_SSL = m_ssl->isChecked();
  choices.Wiz_KabelD = m_kabel->isChecked();
  // With no speed selected the rate becomes 2, the same as fast.
  choices.Wiz_DataRate = m_slow->isChecked() ? 0 : m_normal->isChecked() ? 1 : 2;
  const QString user = m_username->text();
  const QString password = m_password->text();
  QString error;
  const TMultiservers servers = ProviderServerGroups(m_host.provider(), choices, user, password);
  m_serversWritten = m_host.takeProviderServers(user, password, choices, servers, &error);
  if (!m_serversWritten) {
    // The window becomes usable and closable again. Status::None has no words of its own, so the
    // line shows just the detail, and the site stays the same because the login itself worked.
    m_finishing = false;
    setStatus(Status::None, 1, LangText(LangConst::swiz_not_written) + QLatin1Char(' ') + error);
    UnlockControls();
    return;
  }
  // Listeners hear of the servers before the closing delay starts. The timer has this form as its
  // context, so finishSetup() is not called if the form is destroyed meanwhile.
  emit serversSetUp();
  // The success stays on screen a moment; the window keeps working meanwhile.
  QTimer::singleShot(m_closeDelayMs, this, &Tsetupwizardform::finishSetup);
}

void Tsetupwizardform::finishSetup() {
  m_host.requestQuota(); // the new account's remaining volume
  if (m_host.connectAfterSetup()) {
    m_host.connectToServers();
  }
  // Cleared before accept(), because closeEvent() refuses while the flag is set and accept() can
  // send a close event, depending on the Qt release.
  m_finishing = false;
  accept();
}

void Tsetupwizardform::cancel_buttonClick() {
  // Goes through reject() so that Cancel and Esc share the same guard and the same abort.
  reject();
}

void Tsetupwizardform::reject() {
  if (m_finishing) {
    return; // the servers are being taken; the window closes by itself
  }
  AbortTest();
  QDialog::reject();
}

void Tsetupwizardform::closeEvent(QCloseEvent *event) {
  if (m_finishing) {
    // A close event counts as accepted unless it is ignored, so returning alone would let the
    // window close.
    event->ignore();
    return;
  }
  AbortTest();
  QDialog::closeEvent(event);
}

// Replaces all three parts together; leaving out the detail clears the one from the previous
// status. showStatus() comes last because it reads them.
void Tsetupwizardform::setStatus(Status status, int image, const QString &detail) {
  m_statusDetail = detail;
  m_status = status;
  m_statusImage = image;
  showStatus();
}

QString Tsetupwizardform::statusText(bool english) const {
  const auto words = [english](LangConst id) { return english ? LangEnglish(id) : LangText(id); };
  QString text;
  switch (m_status) {
  case Status::None:
    break;
  case Status::NoUserName:
    text = words(LangConst::swiz_no_username);
    break;
  case Status::NoPassword:
    text = words(LangConst::swiz_no_pass);
    break;
  case Status::Checking:
    text = words(LangConst::swiz_checking_up);
    break;
  case Status::UnableToConnect:
    text = words(LangConst::swiz_unable_to_connect);
    break;
  case Status::UnableToAuth:
    text = words(LangConst::swiz_unable_to_auth);
    break;
  case Status::NoVolume:
    // The address of the user portal stands between the two halves of the sentence, so a
    // translation has to fit around it.
    text = words(LangConst::swiz_no_volume) + QLatin1Char(' ') +
           m_host.provider().ProviderUserPortal + QLatin1Char(' ') +
           words(LangConst::swiz_no_volume_tail);
    break;
  case Status::NotResponding:
    text = words(LangConst::swiz_server_not_responding);
    break;
  case Status::AllGood:
    text = words(LangConst::swiz_aok);
    break;
  }
  // A detail goes on a second line below the status words, or stands alone when there are none. It
  // is added as it came, also to the English text for the log.
  if (!m_statusDetail.isEmpty()) {
    text += text.isEmpty() ? m_statusDetail : QLatin1Char('\n') + m_statusDetail;
  }
  return text;
}

void Tsetupwizardform::showStatus() {
  m_statusIcon->setPixmap(statusPixmap(m_statusImage));
  m_statusLabel->setText(statusText());
}
