#pragma once

#include "foundation/Tserver.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The Servers page: the server groups and their servers of the dialog's
// copy of the server list, edited by hand (only the first server of a group
// opens connections; the others stay in the list), and "Run wizard...".
// Edits go into the copy at once; the program takes it at OK, and the
// download workers of the next Connect use it.
class ServersPage : public QWidget {
  Q_OBJECT
public:
  ServersPage(TMultiservers &servers, QWidget *parent = nullptr);

  // Fills the tree from the list again (after the wizard replaced it).
  void reload();
  // The errors of the servers' ports and connection counts (empty: good).
  QStringList check();
  // Selects the server of the first value the last check refused and puts
  // the focus on its field.
  void showRefused();

  QPushButton *runWizardButton() const { return m_wizard; }
  void addGroup();
  void addServer();
  void deleteSelected();
  // Selects a server (group and position from 0).
  void selectServer(int group, int server);

private:
  void showServer();
  void storeServer();
  Tserver *current();
  QTreeWidgetItem *itemOf(int group, int server) const;
  static Tserver newServer();

  struct Refused {
    int group = -1;
    int server = -1;
    QLineEdit *field = nullptr;
  };

  TMultiservers &m_servers;
  Refused m_refused;
  QTreeWidget *m_tree;
  QGroupBox *m_form;
  QCheckBox *m_enabled;
  QLineEdit *m_name;
  QLineEdit *m_host;
  QLineEdit *m_port;
  QCheckBox *m_ssl;
  QLineEdit *m_connections;
  QGroupBox *m_login;
  QLineEdit *m_user;
  QLineEdit *m_password;
  QCheckBox *m_selectGroup;
  QCheckBox *m_article;
  QPushButton *m_wizard;
  bool m_showing = false;
};
