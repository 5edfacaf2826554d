/*
 * Lets the user settle a collection's name, folders and extraction options. The constructor builds
 * the widgets, fills them from the input and then lets a category matching the name override them.
 * From there each edit changes the base folders, the check marks or the name, and ExecuteChanges()
 * derives both final paths from these again. ApplyCategory() only sets values, so its callers run
 * ExecuteChanges() afterwards. OK copies the paths and fields into the result and updates the
 * caller's list of previous names through its pointer.
 */
#include "shell/ui/EnterNameDialog.h"

#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/ThemeIcons.h"
#include "shell/SelectNameLogic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QCheckBox *makeCheckBox(const char *name, const QString &caption, const QString &hint,
                        QWidget *parent) {
  auto *box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setToolTip(hint);
  return box;
}

QToolButton *makeButton(const char *name, const QString &hint, const char *icon, QWidget *parent) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setIcon(ThemeIcon(QString::fromLatin1(icon)));
  return b;
}

// The ignored horizontal size hint keeps a long path from widening the dialog; the label takes the
// width the layout gives it and showPath() cuts the text to fit.
QLabel *pathLabel(const char *name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText); // paths come from names from outside
  label->setMinimumWidth(100);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

} // namespace

EnterNameDialog::EnterNameDialog(const TSelectNameDialogInput &input, Context context,
                                 QWidget *owner)
    : QDialog(owner), m_input(input), m_context(std::move(context)) {
  setObjectName(QStringLiteral("Selectname"));
  setProperty("languageSection", QStringLiteral("TSelectname"));
  // Filling in a default here means the folder button handlers can call PickFolder without testing
  // it. The lambda holds this, which is sound because the dialog itself owns the context.
  if (!m_context.PickFolder) {
    m_context.PickFolder = [this](const QString &title, const QString &start) {
      return QFileDialog::getExistingDirectory(this, title, start);
    };
  }
  // The widgets must exist before the language hook is set up, because retranslate() reads the
  // category label.
  build();
  new LanguageHook(this, [this] { retranslate(); });

  // FormShow's filling: the window is filled before it shows, so its size
  // and texts are final when it opens.
  if (m_input.RenameMode) {
    // Renaming offers just the present name, without guessed candidates, and starts with both
    // group boxes off whatever the input says.
    m_name->addItem(m_input.Name);
    m_name->setCurrentIndex(0);
    m_downloadGroup->setChecked(false);
    m_unrarGroup->setChecked(false);
  } else {
    const SelectNameLogic::Candidates candidates =
        SelectNameLogic::candidateNames(m_input.Name, m_input.ReleaseNameDefault);
    m_name->addItems(candidates.Names);
    m_name->setCurrentIndex(candidates.Selected);
    m_downloadGroup->setChecked(m_input.AddGroupToDownloadDir);
    m_unrarGroup->setChecked(m_input.AddGroupToUnrarDir);
  }
  m_unrarPanel->setChecked(m_input.Unrar);
  m_baseDownloadDir = m_input.DownloadDir;
  m_unrarDirDiffers = m_input.SeparateUnrarDir;
  m_downloadNzb->setChecked(m_input.AddNameToDownloadDir);
  m_unrarNzb->setChecked(m_input.AddNameToUnrarDir);
  m_password->setText(m_input.Password);
  // Without a separate folder the base stays empty and unused, since ExecuteChanges() then copies
  // the download path.
  if (m_unrarDirDiffers) {
    m_baseUnrarDir = m_input.UnrarDir;
  }
  // Must be set before the first ExecuteChanges() below, which returns at once while it is false.
  m_ready = true;
  // A category found for the first name replaces the folders and check marks just taken from the
  // input. With no match the input's values stand, and ApplyCategory() is not called at all.
  const int category = FindCategoryForName(m_context.Categories, m_name->currentText());
  if (category >= 0) {
    ApplyCategory(category);
  }
  ExecuteChanges();
  // Connected only now, so that filling the combo box above does not set off name_comboChange()
  // for each intermediate text.
  connect(m_name, &QComboBox::currentTextChanged, this, &EnterNameDialog::name_comboChange);
  m_name->setFocus();
}

void EnterNameDialog::build() {
  setWindowTitle(m_input.RenameMode ? QStringLiteral("Rename collection")
                                    : QStringLiteral("Enter name"));
  auto *layout = new QVBoxLayout(this);

  auto *nameRow = new QHBoxLayout;
  m_name = new QComboBox(this);
  m_name->setObjectName(QStringLiteral("name_combo"));
  m_name->setEditable(true);
  // Typed text stays in the edit field and is not added to the list; names are remembered in
  // accept() instead.
  m_name->setInsertPolicy(QComboBox::NoInsert);
  m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The combo box and its inner line edit are separate objects, and a key press can arrive at
  // either, so both are watched.
  m_name->installEventFilter(this);
  m_name->lineEdit()->installEventFilter(this);
  m_favButton =
      makeButton("fav_button", QStringLiteral("Previous names"), "document-open-recent", this);
  m_favPopup = new QMenu(this);
  m_favPopup->setObjectName(QStringLiteral("fav_popup"));
  connect(m_favButton, &QToolButton::clicked, this, [this] {
    // The menu is rebuilt at each click, so it follows the history as favClick() reorders it.
    if (fillFavPopup()) {
      m_favPopup->popup(QCursor::pos());
    }
  });
  m_categoryButton =
      makeButton("category_button", QStringLiteral("Select category"), "view-list", this);
  m_categoryPopup = new QMenu(this);
  m_categoryPopup->setObjectName(QStringLiteral("category_popup"));
  connect(m_categoryButton, &QToolButton::clicked, this, [this] {
    if (fillCategoryPopup()) {
      m_categoryPopup->popup(QCursor::pos());
    }
  });
  m_categoryLabel = pathLabel("category_label", QStringLiteral("None"), this);
  m_categoryLabel->setToolTip(QStringLiteral("Selected category"));
  m_categoryLabel->setMinimumWidth(80);
  // Undoes the ignored width set by pathLabel(): a category name should claim the room it needs
  // beside the name box.
  m_categoryLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  nameRow->addWidget(m_name, 1);
  nameRow->addWidget(m_favButton);
  nameRow->addWidget(m_categoryButton);
  nameRow->addWidget(m_categoryLabel);
  layout->addLayout(nameRow);

  auto *download = new QGroupBox(QStringLiteral("Download to"), this);
  download->setObjectName(QStringLiteral("download_panel"));
  auto *downloadRow = new QGridLayout(download);
  m_downloadLabel = pathLabel("download_label", QStringLiteral("Path to download"), download);
  auto *downloadFolder = makeButton("download_folder_button",
                                    QStringLiteral("Select download folder"), "folder", download);
  connect(downloadFolder, &QToolButton::clicked, this,
          &EnterNameDialog::download_folder_buttonClick);
  m_downloadGroup = makeCheckBox("download_group_checkbox", QStringLiteral("+Group name"),
                                 QStringLiteral("Add group name to download path"), download);
  m_downloadNzb = makeCheckBox("download_NZB_checkbox", QStringLiteral("+NZB name"),
                               QStringLiteral("Add NZB name to download path"), download);
  downloadRow->addWidget(m_downloadLabel, 0, 0, 1, 3);
  downloadRow->addWidget(downloadFolder, 0, 3);
  downloadRow->addWidget(m_downloadGroup, 1, 0);
  downloadRow->addWidget(m_downloadNzb, 1, 1);
  downloadRow->setColumnStretch(2, 1);
  layout->addWidget(download);

  m_unrarPanel = new QGroupBox(QStringLiteral("Unrar to"), this);
  m_unrarPanel->setObjectName(QStringLiteral("unrar_panel"));
  // The group box's own check mark is the extraction setting that accept() returns. Qt also
  // disables the widgets inside while it is off, which leaves their values untouched.
  m_unrarPanel->setCheckable(true);
  auto *unrarRow = new QGridLayout(m_unrarPanel);
  m_unrarLabel = pathLabel("unrar_label", QStringLiteral("Path to unrar"), m_unrarPanel);
  auto *unrarFolder = makeButton("unrar_folder_button", QStringLiteral("Select unrar folder"),
                                 "folder", m_unrarPanel);
  connect(unrarFolder, &QToolButton::clicked, this, &EnterNameDialog::unrar_folder_buttonClick);
  m_unrarGroup = makeCheckBox("unrar_group_checkbox", QStringLiteral("+Group name"),
                              QStringLiteral("Add group name to unrar path"), m_unrarPanel);
  m_unrarNzb = makeCheckBox("unrar_NZB_checkbox", QStringLiteral("+NZB name"),
                            QStringLiteral("Add NZB name to unrar path"), m_unrarPanel);
  auto *passwordLabel = new QLabel(QStringLiteral("Password:"), m_unrarPanel);
  passwordLabel->setObjectName(QStringLiteral("unrar_password_label"));
  m_password = new QLineEdit(m_unrarPanel);
  m_password->setObjectName(QStringLiteral("password_edit"));
  unrarRow->addWidget(m_unrarLabel, 0, 0, 1, 5);
  unrarRow->addWidget(unrarFolder, 0, 5);
  unrarRow->addWidget(m_unrarGroup, 1, 0);
  unrarRow->addWidget(m_unrarNzb, 1, 1);
  unrarRow->addWidget(passwordLabel, 1, 3);
  unrarRow->addWidget(m_password, 1, 4, 1, 2);
  unrarRow->setColumnStretch(2, 1);
  layout->addWidget(m_unrarPanel);

  // The clicked signal comes from the user and not from setChecked(), so ApplyCategory() can set
  // all four boxes without recalculating the paths after each one.
  for (QCheckBox *box : {m_downloadGroup, m_downloadNzb, m_unrarGroup, m_unrarNzb}) {
    connect(box, &QCheckBox::clicked, this, &EnterNameDialog::ExecuteChanges);
  }

  auto *buttons = new QDialogButtonBox(this);
  auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ok_button"));
  ok->setDefault(true);
  auto *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel_button"));
  connect(buttons, &QDialogButtonBox::accepted, this, &EnterNameDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &EnterNameDialog::reject);
  layout->addStretch(1);
  layout->addWidget(buttons);
  resize(566, 271);
}

void EnterNameDialog::retranslate() {
  // The caption depends on the mode; both are translatable strings.
  setWindowTitle(m_input.RenameMode ? LangText(LangConst::entername_rename_caption)
                                    : LangText(LangConst::entername_caption));
  // A property that was never set converts to 0, which is a real category index, so validity has
  // to be tested as well. When a category is applied, its own name stays on the label through a
  // language change.
  if (m_categoryLabel->property("categoryIndex").toInt() < 0 ||
      !m_categoryLabel->property("categoryIndex").isValid()) {
    m_categoryLabel->setText(LangText(LangConst::entername_nocategory));
  }
}

// Gives null when no check box of the dialog has that object name.
QCheckBox *EnterNameDialog::checkBox(const QString &objectName) const {
  return findChild<QCheckBox *>(objectName);
}

// The tool tip keeps the whole path while the label shows it cut at the right. The width is taken
// as at least 80 pixels: a label 60 wide is still given text cut for 80, so a label not yet laid
// out does not lose nearly all its text.
void EnterNameDialog::showPath(QLabel *label, const QString &path) {
  label->setToolTip(path);
  label->setText(label->fontMetrics().elidedText(path, Qt::ElideRight, qMax(80, label->width())));
}

// Takes over a category's folders and check marks without recalculating the paths; call
// ExecuteChanges() afterwards. An index outside the list, such as the negative one for no match,
// resets only the label and leaves folders and check marks as they were.
void EnterNameDialog::ApplyCategory(int index) {
  if (index < 0 || index >= m_context.Categories.size()) {
    m_categoryLabel->setProperty("categoryIndex", -1);
    m_categoryLabel->setText(LangText(LangConst::entername_nocategory));
    return;
  }
  const TCategory &category = m_context.Categories.at(index);
  m_categoryLabel->setProperty("categoryIndex", index);
  m_categoryLabel->setText(category.Name);
  m_baseDownloadDir = category.DownloadDir;
  m_baseUnrarDir = category.UnrarDir;
  m_downloadGroup->setChecked(category.DownloadGroupName);
  m_downloadNzb->setChecked(category.DownloadNZBName);
  m_unrarGroup->setChecked(category.UnrarGroupName);
  m_unrarNzb->setChecked(category.UnrarNZBName);
  m_unrarPanel->setChecked(category.Unrar);
  m_unrarDirDiffers = category.DownloadDir.compare(category.UnrarDir, Qt::CaseInsensitive) != 0;
}

// Works from the base folders each time and never from an earlier result, so ticking a box and
// clearing it again returns to the same path. While the extraction folder is not separate, its
// path is simply the download path and its own two name boxes have no effect on it.
void EnterNameDialog::ExecuteChanges() {
  if (!m_ready) {
    return;
  }
  const QString name = m_name->currentText();
  m_downloadPath = SelectNameLogic::folderFor(m_baseDownloadDir, m_downloadGroup->isChecked(),
                                              m_downloadNzb->isChecked(), name);
  m_unrarPath = m_unrarDirDiffers
                    ? SelectNameLogic::folderFor(m_baseUnrarDir, m_unrarGroup->isChecked(),
                                                 m_unrarNzb->isChecked(), name)
                    : m_downloadPath;
  showPath(m_downloadLabel, m_downloadPath);
  showPath(m_unrarLabel, m_unrarPath);
}

// Runs on each change of the text, so the category follows the name while it is typed. A matching
// category replaces folders and check marks chosen by hand before.
void EnterNameDialog::name_comboChange(const QString &text) {
  if (!m_ready) {
    return;
  }
  ApplyCategory(FindCategoryForName(m_context.Categories, text));
  ExecuteChanges();
}

bool EnterNameDialog::fillFavPopup() {
  m_favPopup->clear();
  // A null history gives an empty list, and the menu is then left with only its separator.
  const QStringList names = m_context.History ? *m_context.History : QStringList();
  for (int i = 0; i < names.size(); ++i) {
    QAction *item = m_favPopup->addAction(names.at(i));
    item->setData(i);
    // The position is captured by value. It stays right because the menu is refilled from the
    // history before its button opens it.
    connect(item, &QAction::triggered, this, [this, i] { favClick(i); });
  }
  m_favPopup->addSeparator();
  return true;
}

// Swaps the chosen name with the first one instead of moving the rest down: with A, B, C and index
// 2 the list becomes C, B, A and the name becomes C. The list belongs to the caller, so the new
// order remains even if the dialog is cancelled.
void EnterNameDialog::favClick(int index) {
  if (m_context.History == nullptr || index < 0 || index >= m_context.History->size()) {
    return;
  }
  m_context.History->swapItemsAt(0, index);
  m_name->setEditText(m_context.History->first());
  // Setting a different text already leads here through name_comboChange(). The repeat matters
  // when the picked name equals the present text: no change is signalled then, yet a category
  // picked by hand must still give way to the one for the name.
  ApplyCategory(FindCategoryForName(m_context.Categories, m_name->currentText()));
  ExecuteChanges();
}

bool EnterNameDialog::fillCategoryPopup() {
  m_categoryPopup->clear();
  // The old entries are cleared first, so an empty list leaves an empty menu and the button opens
  // nothing.
  if (m_context.Categories.isEmpty()) {
    return false;
  }
  for (int i = 0; i < m_context.Categories.size(); ++i) {
    QAction *item = m_categoryPopup->addAction(m_context.Categories.at(i).Name);
    item->setData(i);
    connect(item, &QAction::triggered, this, [this, i] { CategoryClick(i); });
  }
  m_categoryPopup->addSeparator();
  return true;
}

void EnterNameDialog::CategoryClick(int index) {
  ApplyCategory(index);
  ExecuteChanges();
}

void EnterNameDialog::download_folder_buttonClick() {
  // The candidates run from the path as it stands, through the folder the dialog was given, to the
  // program's default.
  const QString start = FirstExistingFolder(m_downloadPath, m_input.DownloadDir,
                                            m_context.DefaultDownloadDir, QString(), QString());
  const QString folder = m_context.PickFolder(LangText(LangConst::entername_seldownfolder), start);
  if (!folder.isEmpty()) {
    // The choice becomes the base, not the final path, so ticked group and name additions still
    // apply to it.
    m_baseDownloadDir = folder;
    ExecuteChanges();
  }
}

void EnterNameDialog::unrar_folder_buttonClick() {
  const QString start = FirstExistingFolder(m_unrarPath, m_input.UnrarDir,
                                            m_context.DefaultUnrarDir, QString(), QString());
  const QString folder = m_context.PickFolder(LangText(LangConst::entername_selunrarfolder), start);
  if (!folder.isEmpty()) {
    m_baseUnrarDir = folder;
    // From here the extraction path stops following the download path, until a category is applied
    // and decides this anew.
    m_unrarDirDiffers = true;
    ExecuteChanges();
  }
}

// Reached from the OK button and from Enter in the name box. The paths are brought up to date
// first, and the result is complete before the base class ends the dialog, since callers read
// values() after that.
void EnterNameDialog::accept() {
  ExecuteChanges();
  const QString name = SelectNameLogic::collectionName(m_name->currentText());
  if (m_context.History != nullptr) {
    // The history gets the name as collectionName() returns it, the same one the result carries,
    // not the raw text of the box.
    SelectNameLogic::rememberName(*m_context.History, name, m_context.HistoryLimit);
  }
  m_result.Name = name;
  m_result.DownloadDir = m_downloadPath;
  m_result.UnrarDir = m_unrarPath;
  m_result.Unrar = m_unrarPanel->isChecked();
  m_result.Password = m_password->text();
  QDialog::accept();
}

void EnterNameDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Centred over the main window.
  if (QWidget *owner = parentWidget()) {
    // Uses the owner's top-level window, as the owner may be a widget inside it. For a main window
    // at x 100 and 1000 wide, a dialog 566 wide goes to 100 + 500 - 283 = 317.
    const QRect main = owner->window()->frameGeometry();
    move(main.x() + main.width() / 2 - width() / 2, main.y() + main.height() / 2 - height() / 2);
  }
  // The paths were first cut before the dialog was shown, when the labels' widths were not yet
  // final, so they are cut again here.
  showPath(m_downloadLabel, m_downloadPath);
  showPath(m_unrarLabel, m_unrarPath);
}

bool EnterNameDialog::eventFilter(QObject *watched, QEvent *event) {
  // Enter presses OK and Escape Cancel in the name box; both keys are used up.
  if ((watched == m_name || watched == m_name->lineEdit()) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      accept();
      // Passing the key on could let the dialog press its default button too and run accept() a
      // second time.
      return true;
    }
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
