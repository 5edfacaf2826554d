#pragma once

#include "foundation/Categories.h"
#include "foundation/NamingStep.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// "Enter name" / "Rename collection" (`Selectname`): the name of a collection
// with candidates guessed from its subject, the previous names, the
// categories, the download and extraction folders with their "+Group name"
// and "+NZB name" additions, "Unrar to" and the unrar password. OK gives the
// result and puts the name at the top of the previous names.
class EnterNameDialog : public QDialog {
  Q_OBJECT
public:
  struct Context {
    QStringList *History = nullptr; // the previous names; null: none kept
    int HistoryLimit = 10;
    QList<TCategory> Categories;
    QString DefaultDownloadDir; // where the folder pickers start last
    QString DefaultUnrarDir;
    // Asks for a folder (title, start folder); empty when cancelled.
    std::function<QString(const QString &, const QString &)> PickFolder;
  };

  EnterNameDialog(const TSelectNameDialogInput &input, Context context, QWidget *owner = nullptr);

  // The values OK gave (valid after OK).
  TSelectNameDialogResult values() const { return m_result; }

  QComboBox *name_combo() const { return m_name; }
  // The folders as they stand (the labels show them cut to their width).
  QString downloadPath() const { return m_downloadPath; }
  QString unrarPath() const { return m_unrarPath; }
  QLabel *download_label() const { return m_downloadLabel; }
  QLabel *unrar_label() const { return m_unrarLabel; }
  QLabel *category_label() const { return m_categoryLabel; }
  QGroupBox *unrar_panel() const { return m_unrarPanel; }
  QCheckBox *checkBox(const QString &objectName) const;
  QLineEdit *password_edit() const { return m_password; }
  QMenu *fav_popup() const { return m_favPopup; }
  QMenu *category_popup() const { return m_categoryPopup; }

  void ApplyCategory(int index);
  void ExecuteChanges();
  // Rebuilds the menus as their buttons do before opening them; false when
  // the menu would not open (no categories).
  bool fillFavPopup();
  bool fillCategoryPopup();
  void favClick(int index);
  void CategoryClick(int index);
  void download_folder_buttonClick();
  void unrar_folder_buttonClick();

  void accept() override;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void build();
  void retranslate();
  void name_comboChange(const QString &text);
  void showPath(QLabel *label, const QString &path);

  TSelectNameDialogInput m_input;
  Context m_context;
  TSelectNameDialogResult m_result;
  QString m_baseDownloadDir;
  QString m_baseUnrarDir;
  bool m_unrarDirDiffers = false;
  QString m_downloadPath;
  QString m_unrarPath;
  bool m_ready = false;

  QComboBox *m_name = nullptr;
  QToolButton *m_favButton = nullptr;
  QLabel *m_downloadLabel = nullptr;
  QCheckBox *m_downloadGroup = nullptr;
  QCheckBox *m_downloadNzb = nullptr;
  QGroupBox *m_unrarPanel = nullptr;
  QLabel *m_unrarLabel = nullptr;
  QCheckBox *m_unrarGroup = nullptr;
  QCheckBox *m_unrarNzb = nullptr;
  QLineEdit *m_password = nullptr;
  QToolButton *m_categoryButton = nullptr;
  QLabel *m_categoryLabel = nullptr;
  QMenu *m_favPopup = nullptr;
  QMenu *m_categoryPopup = nullptr;
};
