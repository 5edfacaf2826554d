#pragma once

#include <QDialog>
#include <QList>

class CategoryRowsModel;
class QModelIndex;
class QRect;
class QTreeView;
struct TOptions;

// The categories dialog: the categories in a table (name, folders and their
// flags, keywords), edited, added, deleted and reordered on a copy; Save
// rebuilds the program's categories from the rows, writes categories.zdk and
// reads it back, so the next import is named by them. Cancel or closing
// discards the rows. Its placement and column widths are kept in
// misc/Catform.zdk. Modeless.
class CategoriesDialog : public QDialog {
  Q_OBJECT
public:
  // options: where new rows take their folders and flags from.
  CategoriesDialog(const TOptions &options, QWidget *parent = nullptr);
  ~CategoriesDialog() override;

  CategoryRowsModel *model() const { return m_model; }
  QTreeView *tree() const { return m_tree; }

  void addCategory();
  void moveUp();
  void moveDown();
  // False, with the reason shown, when categories.zdk could not be written.
  bool save();

  static QString layoutFile();

protected:
  void showEvent(QShowEvent *event) override;

private:
  // The delete button of every row and the folder buttons of the two folder
  // columns (Cattree's button tree).
  void CattreeGetButtonInfo(const QModelIndex &Node, int Column, QRect &ButtonRect, bool &HasButton,
                            int &ImageIdx) const;
  void CattreeButtonClick(const QModelIndex &Node, int Column);
  QList<int> selectedRows() const;
  void select(const QList<int> &rows);
  void chooseFolder(int row, int column);
  void saveLayout() const;

  const TOptions &m_options;
  CategoryRowsModel *m_model;
  QTreeView *m_tree;
  bool m_layoutRestored = false;
};
