/*
 * Lays out one options page as a column of named Qt widgets and passes the option controls to
 * OptionBindings with a pointer to the TOptions member they edit. Two stacks, m_layouts and
 * m_parents, grow and shrink together, and their tops decide where the next control goes and which
 * widget owns it. Calls therefore have to come in the visual order of the page, with endGroup
 * closing what beginGroup or beginCheckGroup opened. m_lastNamer remembers the latest checkbox or
 * number label, so that a number field without a label can borrow it. Setting values are neither
 * read nor written here.
 */
#include "setup/ui/SetupPageBuilder.h"

#include "foundation/AppPaths.h"
#include "setup/ui/MaskListEditor.h"
#include "setup/ui/OptionBindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Object names come in as plain C strings and are converted at run time, because QStringLiteral
// accepts literals only.
QString name(const char *n) {
  return QString::fromLatin1(n);
}

// The first of the field's folder and the data folder that exists.
QString startFolder(const QString &typed) {
  // With "/no/such/dir" typed, the loop moves on to DataDir. If that is not a folder either, the
  // result is an empty string and the dialog gets no start folder from here.
  for (const QString &candidate : {typed, DataDir}) {
    if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
      return candidate;
    }
  }
  return QString();
}

} // namespace

// The page and its top layout form the bottom entry of both stacks, so layout() and parentWidget()
// have something to return before a group is opened.
SetupPageBuilder::SetupPageBuilder(QWidget *page, OptionBindings &bindings)
    : m_page(page), m_bindings(bindings) {
  auto *top = new QVBoxLayout(page);
  m_layouts.append(top);
  m_parents.append(page);
}

QWidget *SetupPageBuilder::parentWidget() const {
  return m_parents.last();
}

// The checkbox also becomes m_lastNamer, so a number field without a label placed after it takes
// its name from this caption.
QCheckBox *SetupPageBuilder::check(const char *n, const QString &caption, bool TOptions::*field) {
  auto *box = new QCheckBox(caption, parentWidget());
  box->setObjectName(name(n));
  layout()->addWidget(box);
  m_bindings.check(box, field);
  m_lastNamer = box;
  return box;
}

// The group is created and added while the enclosing group is still on top of the stacks. Pushing
// before that would make the group its own parent and put it into its own layout.
QGroupBox *SetupPageBuilder::beginGroup(const char *n, const QString &title) {
  auto *group = new QGroupBox(title, parentWidget());
  group->setObjectName(name(n));
  layout()->addWidget(group);
  m_layouts.append(new QVBoxLayout(group));
  m_parents.append(group);
  return group;
}

// The group's own tick box is what gets bound to the bool setting. It does not become m_lastNamer,
// unlike a plain checkbox.
QGroupBox *SetupPageBuilder::beginCheckGroup(const char *n, const QString &title,
                                             bool TOptions::*field) {
  QGroupBox *group = beginGroup(n, title);
  group->setCheckable(true);
  m_bindings.check(group, field);
  return group;
}

void SetupPageBuilder::endGroup() {
  // The bottom entry is the page itself and stays, so a surplus endGroup does nothing instead of
  // leaving layout() to read an empty list.
  if (m_layouts.size() > 1) {
    m_layouts.removeLast();
    m_parents.removeLast();
  }
}

QLabel *SetupPageBuilder::fieldLabel(const char *n, const QString &text) {
  auto *l = new QLabel(text, parentWidget());
  l->setObjectName(name(n) + QStringLiteral("_label"));
  return l;
}

QLabel *SetupPageBuilder::label(const char *n, const QString &text) {
  auto *l = new QLabel(text, parentWidget());
  l->setObjectName(name(n));
  l->setWordWrap(true);
  layout()->addWidget(l);
  return l;
}

void SetupPageBuilder::addWidget(QWidget *widget) {
  layout()->addWidget(widget);
}

void SetupPageBuilder::stretch() {
  layout()->addStretch(1);
}

// The trailing stretch takes the spare width, which keeps label, field and unit together on the
// left. The row is created without a parent and passes to the enclosing layout through addLayout.
// A null label leaves out both the caption and the buddy link.
void SetupPageBuilder::addRow(QLabel *label, QWidget *field, const char *n, const QString &unit) {
  auto *row = new QHBoxLayout;
  if (label != nullptr) {
    row->addWidget(label);
    label->setBuddy(field);
  }
  row->addWidget(field);
  if (!unit.isEmpty()) {
    auto *u = new QLabel(unit, parentWidget());
    u->setObjectName(name(n) + QStringLiteral("_unit"));
    row->addWidget(u);
  }
  row->addStretch(1);
  layout()->addLayout(row);
}

QLineEdit *SetupPageBuilder::numberEdit(const char *n) {
  auto *edit = new QLineEdit(parentWidget());
  edit->setObjectName(name(n));
  // Accepts up to ten digits, or nothing, and no sign. Ten digits can reach 9999999999, beyond a
  // 32-bit int, so this pattern does not replace the range check made with min and max.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), edit));
  edit->setMaximumWidth(90);
  return edit;
}

QLineEdit *SetupPageBuilder::number(const char *n, const QString &label, int TOptions::*field,
                                    int min, int max, const QString &unit, int scale) {
  QLineEdit *edit = numberEdit(n);
  QLabel *l = label.isEmpty() ? nullptr : fieldLabel(n, label);
  addRow(l, edit, n, unit);
  // With a label the field is named by it, otherwise by m_lastNamer, which is null if no checkbox
  // or labelled number came before.
  m_bindings.number(edit, field, min, max, l ? l : m_lastNamer, scale);
  // A new label replaces the namer, so a second number field without a label is named by the first
  // one's label.
  m_lastNamer = l ? l : m_lastNamer;
  return edit;
}

// Same steps as the int version; the type of the member pointer selects between the two.
QLineEdit *SetupPageBuilder::number(const char *n, const QString &label, qint64 TOptions::*field,
                                    qint64 min, qint64 max, const QString &unit, qint64 scale) {
  QLineEdit *edit = numberEdit(n);
  QLabel *l = label.isEmpty() ? nullptr : fieldLabel(n, label);
  addRow(l, edit, n, unit);
  m_bindings.number(edit, field, min, max, l ? l : m_lastNamer, scale);
  m_lastNamer = l ? l : m_lastNamer;
  return edit;
}

// Leaves the binding to the caller, who needs the namer for error messages. It is written without
// a null check, so the caller must pass a valid pointer. m_lastNamer stays as it was, even when a
// label is made.
QLineEdit *SetupPageBuilder::numberField(const char *n, const QString &label, const QString &unit,
                                         QWidget **namer) {
  QLineEdit *edit = numberEdit(n);
  QLabel *l = label.isEmpty() ? nullptr : fieldLabel(n, label);
  addRow(l, edit, n, unit);
  *namer = l ? l : m_lastNamer;
  return edit;
}

QLineEdit *SetupPageBuilder::text(const char *n, const QString &label, QString TOptions::*field,
                                  bool password) {
  auto *edit = new QLineEdit(parentWidget());
  edit->setObjectName(name(n));
  edit->setMinimumWidth(200);
  if (password) {
    edit->setEchoMode(QLineEdit::Password);
  }
  addRow(fieldLabel(n, label), edit, n, {});
  m_bindings.text(edit, field);
  return edit;
}

// The needed callback goes to the binding along with the label, so the caller can tie the port to
// the state of another control.
QLineEdit *SetupPageBuilder::port(const char *n, const QString &label, QString TOptions::*field,
                                  std::function<bool()> needed) {
  QLineEdit *edit = numberEdit(n);
  QLabel *l = fieldLabel(n, label);
  addRow(l, edit, n, {});
  m_bindings.port(edit, field, l, std::move(needed));
  return edit;
}

// There is no label of its own: the innermost open parent is passed to the binding as the namer,
// so the call belongs inside a group with a telling title.
QLineEdit *SetupPageBuilder::folder(const char *n, const char *button, QString TOptions::*field,
                                    LangConst picker, std::function<bool()> needed) {
  auto *edit = new QLineEdit(parentWidget());
  edit->setObjectName(name(n));
  auto *browse = new QToolButton(parentWidget());
  browse->setObjectName(name(button));
  browse->setText(QStringLiteral("..."));
  browse->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
  browse->setToolTip(QStringLiteral("Select folder"));
  // The edit is the context object, so the connection ends with it and the captured pointer is not
  // used afterwards. The text is read at click time, and a cancelled dialog returns an empty
  // string, which leaves the field alone.
  QObject::connect(browse, &QToolButton::clicked, edit, [edit, picker] {
    const QString chosen = QFileDialog::getExistingDirectory(edit->window(), LangText(picker),
                                                             startFolder(edit->text()));
    if (!chosen.isEmpty()) {
      edit->setText(chosen);
    }
  });
  auto *row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(browse);
  layout()->addLayout(row);
  m_bindings.folder(edit, field, parentWidget(), std::move(needed));
  return edit;
}

QLineEdit *SetupPageBuilder::file(const char *n, const char *button, const QString &hint,
                                  QString TOptions::*field, const QString &filter, bool quoted) {
  auto *edit = new QLineEdit(parentWidget());
  edit->setObjectName(name(n));
  auto *browse = new QToolButton(parentWidget());
  browse->setObjectName(name(button));
  browse->setText(QStringLiteral("..."));
  browse->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
  browse->setToolTip(hint);
  QObject::connect(browse, &QToolButton::clicked, edit, [edit, filter, quoted] {
    QString current = edit->text();
    // The field may hold a quoted path, and the quotes have to go before QFileInfo can work out
    // the folder to start in.
    current.remove(QLatin1Char('"'));
    const QString chosen = QFileDialog::getOpenFileName(edit->window(), QString(),
                                                        QFileInfo(current).absolutePath(), filter);
    if (!chosen.isEmpty() && QFileInfo::exists(chosen)) {
      // With quoted set, /opt/my tool is entered as "/opt/my tool", so the space does not split
      // the path when the text is used as a command.
      edit->setText(quoted ? QLatin1Char('"') + chosen + QLatin1Char('"') : chosen);
    }
  });
  auto *row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(browse);
  layout()->addLayout(row);
  m_bindings.text(edit, field);
  return edit;
}

QComboBox *SetupPageBuilder::choice(const char *n, const QString &label, const QStringList &items,
                                    int TOptions::*field) {
  auto *box = new QComboBox(parentWidget());
  box->setObjectName(name(n));
  // Items are added as text without user data, so only their order and wording tell them apart.
  box->addItems(items);
  addRow(fieldLabel(n, label), box, n, {});
  m_bindings.choice(box, field);
  return box;
}

// The three names go to the editor in this order: the list, the edit field, then the prefix. The
// editor is bound as one control.
MaskListEditor *SetupPageBuilder::masks(const char *list, const char *edit, const char *prefix,
                                        QString TOptions::*field) {
  auto *editor = new MaskListEditor(name(list), name(edit), name(prefix), parentWidget());
  layout()->addWidget(editor);
  m_bindings.masks(editor, field);
  return editor;
}
