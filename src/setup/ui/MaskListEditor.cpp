/*
 * Edits one mask setting, held as a single string, in a check list. setSetting() parses the string
 * into rows, and setting() joins the rows back from their text and check marks. The list widget is
 * the only store, so there is no second copy to keep in step.
 */
#include "setup/ui/MaskListEditor.h"

#include "setup/MaskList.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

QListWidgetItem *addRow(QListWidget *list, const TMaskRow &row) {
  // Giving the list as parent appends the item and makes the list its owner.
  auto *item = new QListWidgetItem(row.Mask, list);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // The check box appears only once a check state has been set, so this is needed for inactive
  // masks too.
  item->setCheckState(row.Active ? Qt::Checked : Qt::Unchecked);
  return item;
}

} // namespace

MaskListEditor::MaskListEditor(const QString &listName, const QString &editName,
                               const QString &prefix, QWidget *parent)
    : QWidget(parent), m_list(new QListWidget(this)), m_entry(new QLineEdit(this)) {
  m_list->setObjectName(listName);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_entry->setObjectName(editName);
  m_entry->setPlaceholderText(QStringLiteral("Example: *.nfo"));
  m_entry->setToolTip(QStringLiteral("Example: *.nfo"));
  auto *add = new QPushButton(QStringLiteral("Add new"), this);
  add->setObjectName(prefix + QStringLiteral("_addnew_button"));
  auto *remove = new QPushButton(QStringLiteral("Delete"), this);
  remove->setObjectName(prefix + QStringLiteral("_delete_button"));
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(m_list, 0, 0, 3, 1);
  grid->addWidget(m_entry, 0, 1);
  grid->addWidget(add, 1, 1);
  grid->addWidget(remove, 2, 1, Qt::AlignTop);
  m_list->setMinimumHeight(70);
  connect(add, &QPushButton::clicked, this, &MaskListEditor::addNew);
  connect(m_entry, &QLineEdit::returnPressed, this, &MaskListEditor::addNew);
  connect(remove, &QPushButton::clicked, this, &MaskListEditor::deleteSelected);
}

void MaskListEditor::setSetting(const QString &setting) {
  m_list->clear();
  for (const TMaskRow &row : ParseMaskList(setting)) {
    addRow(m_list, row);
  }
}

QString MaskListEditor::setting() const {
  QList<TMaskRow> rows;
  for (int i = 0; i < m_list->count(); ++i) {
    const QListWidgetItem *item = m_list->item(i);
    rows.append({item->text(), item->checkState() == Qt::Checked});
  }
  return JoinMaskList(rows);
}

void MaskListEditor::addNew() {
  const QString mask = CleanMask(m_entry->text());
  // The entry field is left untouched here, so a refused text can still be corrected.
  if (mask.isEmpty()) {
    return;
  }
  addRow(m_list, {mask, false});
  m_entry->clear();
}

void MaskListEditor::deleteSelected() {
  // Runs backwards because taking a row out shifts the later ones up. With rows 1 and 2 selected,
  // a forward loop would remove row 1, find the old row 2 at index 1 and step past it.
  for (int i = m_list->count() - 1; i >= 0; --i) {
    if (m_list->item(i)->isSelected()) {
      // takeItem() hands the item over to the caller, which has to delete it.
      delete m_list->takeItem(i);
    }
  }
}
