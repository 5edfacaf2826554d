/*
 * Edits a list of server groups owned by the caller, held as the reference m_servers, through a
 * tree of rows and one form of fields. Selecting a row runs showServer(), which fills the form; a
 * change in a field runs storeServer(), which writes the form back to the same server. Rows carry
 * positions in the list, so the methods that add or remove entries rebuild the tree with reload().
 * check() goes over the list, not the form, and remembers the first refused value, which
 * showRefused() uses afterwards.
 */
#include "setup/ui/ServersPage.h"

#include "engine/nntp/ConnectionControl.h"
#include "foundation/LangConsts.h"
#include "setup/SetupChecks.h"
#include "setup/ui/OptionBindings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#define S QStringLiteral

namespace {

// Positions in m_servers, from 0: the second server under "#1" has group 0 and server 1.
constexpr int GroupRole = Qt::UserRole;
constexpr int ServerRole = Qt::UserRole + 1; // -1 on a group's row

QLineEdit *edit(QWidget *parent, const char *name) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QCheckBox *box(QWidget *parent, const char *name, const QString &caption) {
  auto *b = new QCheckBox(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// The label is named after its field with "_label" added. check() looks up two labels by these
// names for its messages, so a renamed field has to be renamed there too.
QLabel *rowLabel(QWidget *parent, const char *name, const QString &caption, QWidget *buddy) {
  auto *l = new QLabel(caption, parent);
  l->setObjectName(QString::fromLatin1(name) + S("_label"));
  l->setBuddy(buddy);
  return l;
}

// A pasted value keeps its first line: a line break would reach the server
// as a command of its own.
QString firstLine(const QString &text) {
  // Section 0 is the text before the first break: "news\r\nabc" gives "news", and a text that
  // starts with a break gives an empty value.
  return text.section(QRegularExpression(S("[\r\n]")), 0, 0).trimmed();
}

} // namespace

ServersPage::ServersPage(TMultiservers &servers, QWidget *parent)
    : QWidget(parent), m_servers(servers) {
  m_tree = new QTreeWidget(this);
  m_tree->setObjectName(S("servers_tree"));
  m_tree->setHeaderLabels({S("Servers")});
  m_tree->header()->setObjectName(S("servers_tree_header"));
  m_tree->setMinimumWidth(180);
  auto *addGroupButton = new QPushButton(S("Add group"), this);
  addGroupButton->setObjectName(S("addgroup_button"));
  auto *addServerButton = new QPushButton(S("Add server"), this);
  addServerButton->setObjectName(S("addserver_button"));
  auto *deleteButton = new QPushButton(S("Delete"), this);
  deleteButton->setObjectName(S("deleteserver_button"));

  m_form = new QGroupBox(S("Server"), this);
  m_form->setObjectName(S("server_group"));
  m_enabled = box(m_form, "serverenabled_checkbox", S("Enabled"));
  m_name = edit(m_form, "servername_edit");
  m_host = edit(m_form, "serverhost_edit");
  m_port = edit(m_form, "serverport_edit");
  m_ssl = box(m_form, "serverssl_checkbox", S("TLS (encrypted connection)"));
  m_connections = edit(m_form, "serverconnections_edit");
  // The validator takes up to six digits or nothing, so 999999 can still be typed as a port; the
  // range is left to check(). Text put in with setText() is not validated at all.
  for (QLineEdit *number : {m_port, m_connections}) {
    number->setValidator(
        new QRegularExpressionValidator(QRegularExpression(S("\\d{0,6}")), number));
    number->setMaximumWidth(90);
  }
  m_login = new QGroupBox(S("Login required"), m_form);
  m_login->setObjectName(S("serverlogin_checkbox"));
  // Unticking a checkable group box disables the fields inside it, but their text stays and
  // storeServer() goes on keeping it.
  m_login->setCheckable(true);
  m_user = edit(m_login, "serveruser_edit");
  m_password = edit(m_login, "serverpass_edit");
  m_password->setEchoMode(QLineEdit::Password);
  auto *loginForm = new QFormLayout(m_login);
  loginForm->addRow(rowLabel(m_login, "serveruser_edit", S("Username"), m_user), m_user);
  loginForm->addRow(rowLabel(m_login, "serverpass_edit", S("Password"), m_password), m_password);
  m_selectGroup = box(m_form, "serverselectgroup_checkbox", S("Select group before fetching"));
  m_article = box(m_form, "serverarticle_checkbox", S("Use ARTICLE instead of BODY"));

  auto *form = new QFormLayout(m_form);
  form->addRow(m_enabled);
  form->addRow(rowLabel(m_form, "servername_edit", S("Name"), m_name), m_name);
  form->addRow(rowLabel(m_form, "serverhost_edit", S("Host"), m_host), m_host);
  form->addRow(rowLabel(m_form, "serverport_edit", S("Port"), m_port), m_port);
  form->addRow(m_ssl);
  form->addRow(rowLabel(m_form, "serverconnections_edit", S("Connections"), m_connections),
               m_connections);
  form->addRow(m_login);
  form->addRow(m_selectGroup);
  form->addRow(m_article);

  m_wizard = new QPushButton(S("Run wizard..."), this);
  m_wizard->setObjectName(S("runwizard_button"));
  auto *hint = new QLabel(S("Only the first server of a group connects; the others are kept in "
                            "the list. Changed servers and connection counts are used from the "
                            "next connect on."),
                          this);
  hint->setObjectName(S("servers_hint_label"));
  hint->setWordWrap(true);

  // Two rows, so the buttons do not widen the list beyond its share.
  auto *buttons = new QGridLayout;
  buttons->addWidget(addGroupButton, 0, 0);
  buttons->addWidget(addServerButton, 0, 1);
  buttons->addWidget(deleteButton, 1, 0);
  auto *left = new QVBoxLayout;
  left->addWidget(m_tree, 1);
  left->addLayout(buttons);
  auto *right = new QVBoxLayout;
  right->addWidget(m_form);
  right->addStretch(1);
  auto *top = new QHBoxLayout;
  // The server's fields take two thirds, so a provider's long server name
  // shows whole in the window's first size.
  top->addLayout(left, 1);
  top->addLayout(right, 2);
  auto *page = new QVBoxLayout(this);
  page->addLayout(top, 1);
  page->addWidget(hint);
  page->addWidget(m_wizard, 0, Qt::AlignLeft);

  connect(addGroupButton, &QPushButton::clicked, this, &ServersPage::addGroup);
  connect(addServerButton, &QPushButton::clicked, this, &ServersPage::addServer);
  connect(deleteButton, &QPushButton::clicked, this, &ServersPage::deleteSelected);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, &ServersPage::showServer);
  for (QLineEdit *e : {m_name, m_host, m_port, m_connections, m_user, m_password}) {
    connect(e, &QLineEdit::textChanged, this, &ServersPage::storeServer);
  }
  for (QCheckBox *c : {m_enabled, m_ssl, m_selectGroup, m_article}) {
    connect(c, &QCheckBox::toggled, this, &ServersPage::storeServer);
  }
  connect(m_login, &QGroupBox::toggled, this, &ServersPage::storeServer);
  // Comes last, because selecting the first server fills the form through the connection made
  // above.
  reload();
}

// Port and Connections are texts, so a half-typed or empty value can stay in the list until
// check() judges it.
Tserver ServersPage::newServer() {
  Tserver s;
  s.Enabled = true;
  s.Name = LangText(LangConst::setup_newserver);
  s.Port = S("119");
  s.Connections = S("4");
  return s;
}

// Clearing the tree deletes its items, so no item pointer may be used after this call. The
// selection goes to the first server of the first group; without one, showServer() is called
// directly to blank and disable the form.
void ServersPage::reload() {
  m_tree->clear();
  for (int g = 0; g < m_servers.size(); ++g) {
    auto *group = new QTreeWidgetItem(m_tree, {S("#%1").arg(g + 1)});
    group->setData(0, GroupRole, g);
    group->setData(0, ServerRole, -1);
    for (int s = 0; s < m_servers[g].size(); ++s) {
      auto *server = new QTreeWidgetItem(group, {m_servers[g][s].Name});
      server->setData(0, GroupRole, g);
      server->setData(0, ServerRole, s);
    }
  }
  m_tree->expandAll();
  if (!m_servers.isEmpty() && !m_servers.first().isEmpty()) {
    selectServer(0, 0);
  } else {
    showServer();
  }
}

// A negative server gives the group's own row. A position that does not exist gives null, which
// selectServer() ignores.
QTreeWidgetItem *ServersPage::itemOf(int group, int server) const {
  QTreeWidgetItem *g = m_tree->topLevelItem(group);
  return g && server >= 0 ? g->child(server) : g;
}

void ServersPage::selectServer(int group, int server) {
  if (QTreeWidgetItem *item = itemOf(group, server)) {
    m_tree->setCurrentItem(item);
  }
}

// Null when nothing is selected or a group's row is, as its server position is -1. The pointer
// leads into the list itself, so it must not be kept across adding or removing entries.
Tserver *ServersPage::current() {
  const QTreeWidgetItem *item = m_tree->currentItem();
  if (!item) {
    return nullptr;
  }
  const int g = item->data(0, GroupRole).toInt();
  const int s = item->data(0, ServerRole).toInt();
  if (g < 0 || g >= m_servers.size() || s < 0 || s >= m_servers[g].size()) {
    return nullptr;
  }
  return &m_servers[g][s];
}

// Without a server the form is filled from a default Tserver, so that no values of the previous
// one stay visible.
void ServersPage::showServer() {
  const Tserver *s = current();
  m_form->setEnabled(s != nullptr);
  const Tserver shown = s ? *s : Tserver{};
  // The setters below emit change signals. Without this mark the first one would make
  // storeServer() write the form, still holding the previous server's other values, into the newly
  // selected server.
  m_showing = true;
  m_enabled->setChecked(shown.Enabled);
  m_name->setText(shown.Name);
  m_host->setText(shown.Host);
  m_port->setText(shown.Port);
  m_ssl->setChecked(shown.UseSSL);
  m_connections->setText(shown.Connections);
  m_login->setChecked(shown.LoginRequired);
  m_user->setText(shown.UserName);
  m_password->setText(shown.Password);
  m_selectGroup->setChecked(shown.SelectGroup);
  m_article->setChecked(shown.UseArticle);
  m_showing = false;
}

// Writes every field, whichever one changed. The list gets the trimmed text while the field keeps
// what was typed, so spaces at the ends are seen only until the server is shown again.
void ServersPage::storeServer() {
  Tserver *s = m_showing ? nullptr : current();
  if (!s) {
    return;
  }
  s->Enabled = m_enabled->isChecked();
  s->Name = firstLine(m_name->text());
  s->Host = firstLine(m_host->text());
  s->Port = m_port->text().trimmed();
  s->UseSSL = m_ssl->isChecked();
  s->Connections = m_connections->text().trimmed();
  s->LoginRequired = m_login->isChecked();
  s->UserName = firstLine(m_user->text());
  s->Password = firstLine(m_password->text());
  s->SelectGroup = m_selectGroup->isChecked();
  s->UseArticle = m_article->isChecked();
  // current() found a server, so the tree has a current item here.
  m_tree->currentItem()->setText(0, s->Name);
}

// reload() selects the first server, so the new one is selected after it. With two groups present,
// the new one gets index 2 and its row reads "#3".
void ServersPage::addGroup() {
  m_servers.append(Tserversarray{newServer()});
  reload();
  selectServer(int(m_servers.size()) - 1, 0);
}

void ServersPage::addServer() {
  const QTreeWidgetItem *item = m_tree->currentItem();
  if (!item) {
    addGroup();
    return;
  }
  // Group and server rows both carry the group position, so either can be selected. It is read
  // before reload(), which deletes the item.
  const int g = item->data(0, GroupRole).toInt();
  m_servers[g].append(newServer());
  reload();
  selectServer(g, int(m_servers[g].size()) - 1);
}

void ServersPage::deleteSelected() {
  const QTreeWidgetItem *item = m_tree->currentItem();
  if (!item) {
    return;
  }
  const int g = item->data(0, GroupRole).toInt();
  const int s = item->data(0, ServerRole).toInt();
  // A group's row removes the group with all its servers. Removing a group's last server leaves
  // the empty group in the list.
  if (s < 0) {
    m_servers.removeAt(g);
  } else {
    m_servers[g].removeAt(s);
  }
  reload();
}

// Gives at most one error per server, as the connection count is looked at only when the port is
// good: with both bad, the port alone is named. Disabled servers and those behind the first of a
// group are checked too. The remembered refusal is cleared first, so a corrected value is not
// shown again.
QStringList ServersPage::check() {
  const QString portName =
      OptionBindings::fieldName(findChild<QLabel *>(S("serverport_edit_label")));
  const QString connectionsName =
      OptionBindings::fieldName(findChild<QLabel *>(S("serverconnections_edit_label")));
  QStringList errors;
  m_refused = {};
  for (int g = 0; g < m_servers.size(); ++g) {
    for (int i = 0; i < m_servers[g].size(); ++i) {
      const Tserver &s = m_servers[g][i];
      // The field names are the same for all servers; the server's name in brackets tells their
      // errors apart.
      const QString which = S(" (") + s.Name + QLatin1Char(')');
      QString error = CheckPort(portName + which, s.Port, true);
      QLineEdit *field = m_port;
      if (error.isEmpty()) {
        qint64 n = 0;
        error = CheckNumber(connectionsName + which, s.Connections, 0, MaxConnections, n);
        field = m_connections;
      }
      if (!error.isEmpty()) {
        errors.append(error);
        // Later errors join the messages but do not replace the first one; a null field means that
        // none was found yet.
        if (m_refused.field == nullptr) {
          m_refused = {g, i, field};
        }
      }
    }
  }
  return errors;
}

void ServersPage::showRefused() {
  if (m_refused.field == nullptr) {
    return;
  }
  // The form shows the selected server only, so the selection has to come before the focus, or
  // another server's value would be marked.
  selectServer(m_refused.group, m_refused.server);
  m_refused.field->setFocus(Qt::OtherFocusReason);
  m_refused.field->selectAll();
}
