#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class SearchTarget;
struct TOptions;

// One web search service the global search can fill and start.
struct GlobalSearchService {
  QString CheckName;                        // the check box, "nzbsearch"
  QString Caption;                          // "NZBSearch"
  bool *Ticked = nullptr;                   // its setting
  std::function<bool()> Shown;              // its tab shows in the main window's tab strip
  std::function<SearchTarget *()> Existing; // its tab's window, null when not made yet
  std::function<SearchTarget *()> Make;     // makes its tab's window
};

// The global search: one query for the ticked services; Search starts it in
// every ticked, idle tab, Fill only puts the words into their search boxes.
class TGlobalsearch : public QDialog {
  Q_OBJECT
public:
  // services in the order they are walked.
  TGlobalsearch(QList<GlobalSearchService> services, TOptions &options, QWidget *parent);

  void searchbuttonClick();
  void fillbuttonClick();
  void cancelbuttonClick();
  void FillSearchBoxes();

  QComboBox *queryBox() const { return m_combo; }
  QCheckBox *checkBox(const QString &name) const;

signals:
  // Search started these services' tabs (by index in the services given).
  void searchesStarted(const QList<int> &services);

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void storeSettings();

  QList<GlobalSearchService> m_services;
  TOptions &m_options;
  QComboBox *m_combo = nullptr;
  QList<QCheckBox *> m_checks;
  bool m_stored = false;
};
