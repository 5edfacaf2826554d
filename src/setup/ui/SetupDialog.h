#pragma once

#include "setup/SetupOptions.h"
#include "setup/ui/OptionBindings.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class CategoriesDialog;
class QComboBox;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class ServersPage;

// The options dialog: a tree of 17 nodes chooses the page of settings; the
// controls edit a working copy of the settings and the server list. OK checks
// every typed value (a refused one is named in a message, its page shown and
// its field focused, and nothing is stored), then hands the copy to the apply
// step, which takes the changed fields into the program and saves them;
// Cancel or closing discards the copy. The language list changes the
// program's language at once; it is kept at OK. Modeless; frees itself when
// closed.
class SetupDialog : public QDialog {
  Q_OBJECT
public:
  // What OK does with the checked copy; false with the reason when a file
  // could not be written.
  using Apply = std::function<bool(const SetupOptions &, QString *)>;
  // Runs the server wizard over the dialog; true when it wrote the server
  // list (the Servers page then shows it). Null: the button stays disabled.
  using WizardRunner = std::function<bool(QWidget *)>;
  // Empties the search histories of the program ("Clear history").
  using HistoryClearer = std::function<void()>;

  SetupDialog(const TOptions &options, const TMultiservers &servers, Apply apply,
              QWidget *parent = nullptr);
  ~SetupDialog() override;

  SetupOptions &copy() { return m_copy; }
  void setWizardRunner(WizardRunner run);
  void setHistoryClearer(HistoryClearer clear) { m_clearHistories = std::move(clear); }
  // The server list changed outside (the wizard wrote it): the Servers page
  // starts again from it.
  void reloadServers(const TMultiservers &servers);
  void runwizard_buttonClick();

  // The buttons and controls, also for tests.
  void showPage(int node);
  int pageCount() const;
  QWidget *page(int node) const;
  QTreeWidget *setuptree() const { return m_tree; }
  ServersPage *serversPage() const { return m_servers; }
  CategoriesDialog *categoriesDialog() const;
  // OK: true when the dialog stored the copy and closed.
  bool setup_okbuttonClick();
  void setup_cancelbuttonClick();
  void setup_clearhistbuttonClick();
  void Categories_buttonClick();
  // The messages of the values OK refused last time.
  QStringList lastErrors() const { return m_lastErrors; }
  // Codes parallel to the language list: row 0 empty.
  QStringList LanguageCodes;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void addnodes();
  void buildPages();
  QWidget *schedulerPage();
  void setuptreeChange();
  void FillLanguageList();
  void language_comboboxChange();
  void showMessage(const QString &text, bool error);
  // Selects the page of a refused field and focuses it (null: the Servers
  // page's refused server).
  void showRefused(QWidget *field);

  SetupOptions m_copy;
  OptionBindings m_bindings;
  Apply m_apply;
  QTreeWidget *m_tree = nullptr;
  QLabel *m_pageName = nullptr;
  QStackedWidget *m_pages = nullptr;
  QComboBox *m_language = nullptr;
  ServersPage *m_servers = nullptr;
  QPointer<CategoriesDialog> m_categories;
  QStringList m_lastErrors;
  WizardRunner m_wizard;
  HistoryClearer m_clearHistories;
};
