#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

// A file-mask setting as a check list: one row per mask, checked when active;
// "Add new" puts the trimmed text of the entry field as an unchecked row (a
// mask with "|" is refused, it would split at the next load), "Delete"
// removes the selected rows.
class MaskListEditor : public QWidget {
  Q_OBJECT
public:
  // listName, editName: the components' names; prefix names the two buttons
  // "<prefix>_addnew_button" and "<prefix>_delete_button".
  MaskListEditor(const QString &listName, const QString &editName, const QString &prefix,
                 QWidget *parent = nullptr);

  void setSetting(const QString &setting);
  QString setting() const;

  QListWidget *list() const { return m_list; }
  QLineEdit *entry() const { return m_entry; }
  void addNew();
  void deleteSelected();

private:
  QListWidget *m_list;
  QLineEdit *m_entry;
};
