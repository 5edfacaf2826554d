/*
 * Edits the categories as rows of a model that is built from the global Categories list. The
 * buttons and the small icons inside the cells change that model only; save() puts its rows into
 * the global list, writes them, loads them again and closes. Closing destroys the dialog, and the
 * destructor writes the window's placement and column widths, so these are kept after Cancel as
 * well. They are read back once, at the first show.
 */
#include "setup/ui/CategoriesDialog.h"

#include "foundation/AppPaths.h"
#include "foundation/Categories.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/NamingSettings.h"
#include "foundation/Options.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/TVirtualButtonTree.h"
#include "foundation/ui/ThemeIcons.h"
#include "setup/CategoryRowsModel.h"
#include "shell/ui/ShellSkins.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#define S QStringLiteral

namespace {

// In the order of the model's columns. Entry 2 (140) belongs to the download folder and is also
// handed to FreeWidthColumn, so a change in column order has to be followed here.
constexpr int DefaultWidths[CategoryRowsModel::ColumnCount] = {55, 75, 140, 60, 60,
                                                               50, 79, 60,  60, 50};

// The values index the Images list filled in the constructor, so both must keep the same order.
enum ButtonImage { DeleteImage, FolderImage };

// An empty folder stays empty; with the slash added it would turn into the root folder. Otherwise
// "/a//b/" is cleaned to "/a/b" and returned as "/a/b/".
QString normalizedFolder(const QString &folder) {
  return folder.isEmpty() ? folder : QDir::cleanPath(folder) + QLatin1Char('/');
}

// The order of the candidates is their priority. With none usable the result is empty, and the
// folder dialog then opens in the working directory.
QString firstExistingFolder(const QStringList &candidates) {
  for (const QString &c : candidates) {
    if (!c.isEmpty() && QFileInfo(c).isDir()) {
      return c;
    }
  }
  return QString();
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &hint,
                    const char *icon) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  if (icon != nullptr) {
    b->setIcon(SkinIconVariant(ThemeIcon(QString::fromLatin1(icon)), b->palette()));
  }
  return b;
}

} // namespace

// The options are held by reference and read again whenever a row is added or a folder is chosen,
// so they must outlive the dialog. The model and the tree are children of the dialog and are
// deleted with it.
CategoriesDialog::CategoriesDialog(const TOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_model(new CategoryRowsModel(Categories, this)),
      m_tree(new QTreeView(this)) {
  setObjectName(S("CatForm"));
  setProperty("languageSection", S("TCatForm"));
  setWindowTitle(S("Categories"));
  setWindowFlag(Qt::Window);
  // Every close deletes the dialog, so it must be created with new and not be used by its opener
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(800, 600);
  m_tree->setObjectName(S("Cattree"));
  m_tree->setRootIsDecorated(false);
  m_tree->setModel(m_model);
  auto *cellButtons = new TVirtualButtonTree(m_tree);
  // The skin's variants: the desktop's symbolic icons vanish on a dark skin.
  cellButtons->Images = {SkinIconVariant(ThemeIcon(S("edit-delete")), palette()),
                         SkinIconVariant(ThemeIcon(S("folder")), palette())};
  cellButtons->OnGetButtonInfo = [this](const QModelIndex &node, int column, QRect &rect, bool &has,
                                        int &image) {
    CattreeGetButtonInfo(node, column, rect, has, image);
  };
  cellButtons->OnButtonClick = [this](const QModelIndex &node, int column) {
    CattreeButtonClick(node, column);
  };
  m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::DoubleClicked);
  for (int c = 0; c < CategoryRowsModel::ColumnCount; ++c) {
    m_tree->setColumnWidth(c, DefaultWidths[c]);
  }
  // The download folder takes the width the others leave, and a column
  // whose header is cut ("Unrar folder" in a longer language) grows first.
  new FreeWidthColumn(m_tree, CategoryRowsModel::DownloadDirColumn, DefaultWidths[2]);

  auto *add = button(this, "addcat_button", QString(), S("Add new category"), "list-add");
  auto *up = button(this, "moveup_buton", QString(), S("Move category up"), "go-up");
  auto *down = button(this, "movedown_button", QString(), S("Move category down"), "go-down");
  auto *saveButton = button(this, "save_button", S("Save"), S("Save and exit"), nullptr);
  auto *cancel = button(this, "cancel_button", S("Cancel"), S("Don't save and exit"), nullptr);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(up);
  buttons->addWidget(down);
  buttons->addStretch(1);
  buttons->addWidget(saveButton);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_tree, 1);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, &CategoriesDialog::addCategory);
  connect(up, &QPushButton::clicked, this, &CategoriesDialog::moveUp);
  connect(down, &QPushButton::clicked, this, &CategoriesDialog::moveDown);
  // The returned bool is dropped here: a failed save has already shown its message and left the
  // dialog open.
  connect(saveButton, &QPushButton::clicked, this, &CategoriesDialog::save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  // The box is shown without exec(), so the model code that emitted the signal continues at once
  // instead of waiting in a nested event loop. The box deletes itself when closed.
  connect(m_model, &CategoryRowsModel::keywordsRefused, this, [this] {
    auto *box = new QMessageBox(QMessageBox::Critical, windowTitle(),
                                LangText(LangConst::categories_errormsg1), QMessageBox::Ok, this);
    box->setObjectName(S("keywords_error_box"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
  new LanguageHook(this);
}

// The child widgets are deleted later, by the base class destructor, so the tree's columns can
// still be read here.
CategoriesDialog::~CategoriesDialog() {
  saveLayout();
}

// DataDir is joined without a separator and so has to end in one.
QString CategoriesDialog::layoutFile() {
  return DataDir + S("misc/Catform.zdk");
}

void CategoriesDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the window is shown, but the layout is applied at the first
  // one only; later ones keep what the user has arranged. The flag is set even when there is no
  // file yet.
  if (m_layoutRestored || !QFileInfo::exists(layoutFile())) {
    m_layoutRestored = true;
    return;
  }
  m_layoutRestored = true;
  IniFile ini;
  ini.load(layoutFile());
  const int left = ini.readInteger(S("Form"), S("Left"), 0);
  const int top = ini.readInteger(S("Form"), S("Top"), 0);
  const int width = ini.readInteger(S("Form"), S("Width"), 800);
  const int height = ini.readInteger(S("Form"), S("Height"), 600);
  // A stored width of 50 becomes 200 and one of 20000 becomes 10000, so a damaged file cannot give
  // an unusable size.
  setGeometry(left, top, qBound(200, width, 10000), qBound(150, height, 10000));
  // 2 is the value saveLayout() writes for a maximized window. The normal geometry is set first,
  // so that leaving the maximized state returns to it.
  if (ini.readInteger(S("Form"), S("State"), 0) == 2) {
    showMaximized();
  }
  // A width missing from the file falls back to the default. The lower bound keeps a column
  // visible: a stored 0 becomes 10.
  for (int c = 0; c < CategoryRowsModel::ColumnCount; ++c) {
    const int w = ini.readInteger(S("Category tree"), S("Column%1Width").arg(c), DefaultWidths[c]);
    m_tree->setColumnWidth(c, qBound(10, w, 2000));
  }
}

void CategoriesDialog::saveLayout() const {
  // Without a data folder the path would be relative and the file would land under the working
  // directory.
  if (DataDir.isEmpty()) {
    return;
  }
  IniFile ini;
  // For a maximized window this is the rectangle it returns to, not the full screen. When Qt has
  // no valid one, the current geometry is used.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  ini.writeInteger(S("Form"), S("Left"), r.left());
  ini.writeInteger(S("Form"), S("Top"), r.top());
  ini.writeInteger(S("Form"), S("Height"), r.height());
  ini.writeInteger(S("Form"), S("Width"), r.width());
  ini.writeInteger(S("Form"), S("State"), isMaximized() ? 2 : 0);
  // The download column's width on screen depends on the room the others leave, so the widths to
  // keep are asked of FreeWidthColumn and not of the tree.
  for (int c = 0; c < CategoryRowsModel::ColumnCount; ++c) {
    ini.writeInteger(S("Category tree"), S("Column%1Width").arg(c),
                     FreeWidthColumn::layoutWidth(m_tree, c));
  }
  ini.save(layoutFile());
}

// ButtonRect comes in as the cell's rectangle and goes out as the button's. For columns without a
// button nothing is written, so the caller's values stand.
void CategoriesDialog::CattreeGetButtonInfo(const QModelIndex &, int Column, QRect &ButtonRect,
                                            bool &HasButton, int &ImageIdx) const {
  const int size = 16;
  // Centres the icon vertically: a cell 20 pixels high leaves 2 above it.
  const int top = ButtonRect.top() + (ButtonRect.height() - size) / 2;
  if (Column == CategoryRowsModel::DeleteColumn) {
    // Centred, 19 pixels kept free on each side in a cell of the default
    // width; never wider than the cell.
    ButtonRect = QRect(ButtonRect.left() + (ButtonRect.width() - size) / 2, top, size, size);
    HasButton = true;
    ImageIdx = DeleteImage;
  } else if (Column == CategoryRowsModel::DownloadDirColumn ||
             Column == CategoryRowsModel::UnrarDirColumn) {
    // At the right edge: from 20 to 4 pixels left of it.
    ButtonRect = QRect(ButtonRect.right() + 1 - 20, top, size, size);
    HasButton = true;
    ImageIdx = FolderImage;
  }
}

// CattreeGetButtonInfo() gives buttons to three columns only, so a column other than the delete
// column is one of the two folder columns. A further button column would need its own branch here.
void CategoriesDialog::CattreeButtonClick(const QModelIndex &Node, int Column) {
  if (Column == CategoryRowsModel::DeleteColumn) {
    m_model->deleteCategory(Node.row());
  } else {
    chooseFolder(Node.row(), Column);
  }
}

// Starts in the folder the cell names, or in the matching default from the options if that one
// does not exist. Cancelling returns an empty string and leaves the cell as it was.
void CategoriesDialog::chooseFolder(int row, int column) {
  const bool download = column == CategoryRowsModel::DownloadDirColumn;
  const QModelIndex index = m_model->index(row, column);
  const QString start = firstExistingFolder(
      {index.data().toString(), download ? m_options.DownloadDir : m_options.UnrarDifferentDir});
  const QString chosen =
      QFileDialog::getExistingDirectory(this,
                                        LangText(download ? LangConst::categories_seldownfolder
                                                          : LangConst::categories_selunrarfolder),
                                        start);
  if (!chosen.isEmpty()) {
    // Goes through the model's edit role, the way a typed value does.
    m_model->setData(index, chosen, Qt::EditRole);
  }
}

// The new row takes its folders and flags from the options as they are now. One group-name option
// and one NZB-name option each set both the download and the unrar flag. The row is in the model
// only until save().
void CategoriesDialog::addCategory() {
  TCategory c;
  c.Name = LangText(LangConst::categories_default);
  c.DownloadDir = normalizedFolder(m_options.DownloadDir);
  c.UnrarDir = normalizedFolder(m_options.UnrarDifferentDir);
  c.Unrar = m_options.AutoUnrar;
  c.DownloadGroupName = c.UnrarGroupName = m_options.BasedOnGroupName;
  c.DownloadNZBName = c.UnrarNZBName = m_options.BasedOnNZBName;
  m_model->appendCategory(c);
}

// Lists only rows selected in all their columns. The order is the selection model's and need not
// run from top to bottom.
QList<int> CategoriesDialog::selectedRows() const {
  QList<int> rows;
  for (const QModelIndex &i : m_tree->selectionModel()->selectedRows()) {
    rows.append(i.row());
  }
  return rows;
}

// Replaces the selection in one step; an empty list clears it. Each range spans the first to the
// last column, because selectedRows() would not report a partly selected row.
void CategoriesDialog::select(const QList<int> &rows) {
  QItemSelection selection;
  for (int r : rows) {
    selection.select(m_model->index(r, 0), m_model->index(r, CategoryRowsModel::ColumnCount - 1));
  }
  m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Selects the rows the model returns after the move, so that repeated clicks go on with them.
void CategoriesDialog::moveUp() {
  select(m_model->moveUp(selectedRows()));
}

void CategoriesDialog::moveDown() {
  select(m_model->moveDown(selectedRows()));
}

bool CategoriesDialog::save() {
  // SaveCategories() is given no list, so the global one has to hold the rows before it is called.
  Categories = m_model->savedCategories();
  QString error;
  if (!SaveCategories(&error)) {
    QMessageBox::critical(this, windowTitle(), error);
    return false;
  }
  // Runs only after a successful write, since it reads the saved categories back. The naming
  // settings come from the global Options, not from the options given to the dialog.
  LoadCategories(namingSettingsFrom(Options));
  // The deletion set off by close() is deferred to the event loop, so returning from this method
  // is still valid.
  close();
  return true;
}
