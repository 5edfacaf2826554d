/*
 * Turns one language-file entry into a change on a live Qt object. WidgetTranslator::apply reads
 * the sub-object path first (items, columns, font) and, if there is none, the property name, then
 * hands the value to a helper that finds the right setter with qobject_cast. The helpers that
 * return a string give an empty one for success and an error text otherwise; setText and
 * setCaption return false instead, so that apply can try something else or report the property as
 * unknown. Names are compared in upper case and case-sensitively, so callers must pass them that
 * way. InstallWidgetTranslator hands the one translator object to LanguageManager.
 */
#include "foundation/ui/WidgetTranslator.h"

#include "foundation/ui/QtTextTranslator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

namespace {

QString unknown(const QString &name) {
  return QStringLiteral("Unknown property \"%1\"").arg(name);
}

// "COLUMNS[3]" -> ("COLUMNS", 3); no brackets -> index -1.
std::pair<QString, int> splitIndex(const QString &part) {
  const qsizetype open = part.indexOf(QLatin1Char('['));
  if (open < 0) {
    return {part, -1};
  }
  // The length leaves out the name and both brackets: for "COLUMNS[3]" it is 10 - 7 - 2 = 1, the
  // single digit.
  return {part.left(open), part.mid(open + 1, part.size() - open - 2).toInt()};
}

// The tab widget and index of a page, when the widget is one.
QTabWidget *tabOf(QWidget *page, int &index) {
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
  // grandparent, not its parent. A widget without a parent fails the first cast and gives null.
  QWidget *stack = page->parentWidget();
  if (!qobject_cast<QStackedWidget *>(stack)) {
    return nullptr;
  }
  auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
  if (!tabs) {
    return nullptr;
  }
  index = tabs->indexOf(page);
  return index >= 0 ? tabs : nullptr;
}

// Sets the text a widget shows or edits and returns false when the object has no such text, a
// combo box that is not editable included. Callers depend on that false: apply goes on to a
// property of that name, setCaption to the window title.
bool setText(QObject *o, const QString &value) {
  if (auto *a = qobject_cast<QAction *>(o)) {
    a->setText(value);
  } else if (auto *b = qobject_cast<QAbstractButton *>(o)) {
    b->setText(value);
  } else if (auto *l = qobject_cast<QLabel *>(o)) {
    l->setText(value);
  } else if (auto *e = qobject_cast<QLineEdit *>(o)) {
    e->setText(value);
  } else if (auto *p = qobject_cast<QPlainTextEdit *>(o)) {
    p->setPlainText(value);
  } else if (auto *t = qobject_cast<QTextEdit *>(o)) {
    t->setPlainText(value);
  } else if (auto *c = qobject_cast<QComboBox *>(o); c && c->isEditable()) {
    c->setEditText(value);
  } else {
    return false;
  }
  return true;
}

// The order of the tests matters. Menus and group boxes are widgets too, so they must be caught
// before the window title at the end. A tab page is tested before setText, so a label or text edit
// used directly as a page gets its tab renamed and keeps its own contents.
bool setCaption(QObject *o, const QString &value) {
  if (auto *m = qobject_cast<QMenu *>(o)) {
    m->setTitle(value);
    return true;
  }
  if (auto *g = qobject_cast<QGroupBox *>(o)) {
    g->setTitle(value);
    return true;
  }
  if (auto *w = qobject_cast<QWidget *>(o)) {
    int index = -1;
    if (QTabWidget *tabs = tabOf(w, index)) {
      tabs->setTabText(index, value);
      return true;
    }
  }
  if (setText(o, value)) {
    return true;
  }
  if (auto *w = qobject_cast<QWidget *>(o)) {
    w->setWindowTitle(value); // windows, tool bars, docks
    return true;
  }
  return false;
}

QString setItems(QObject *o, const QString &kind, const QString &value) {
  if (kind != QLatin1String("TEXT") && kind != QLatin1String("COMMATEXT") &&
      kind != QLatin1String("DELIMITEDTEXT")) {
    return {}; // other names do nothing on a string list
  }
  const QStringList items = WidgetTranslator::SplitList(kind, value);
  if (auto *c = qobject_cast<QComboBox *>(o)) {
    // The chosen entry stays chosen when the translation replaces the items.
    const int chosen = c->currentIndex();
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(chosen < c->count() ? chosen : -1);
  } else if (auto *l = qobject_cast<QListWidget *>(o)) {
    l->clear();
    l->addItems(items);
  } else if (auto *p = qobject_cast<QPlainTextEdit *>(o)) {
    p->setPlainText(items.join(QLatin1Char('\n')));
  } else if (auto *t = qobject_cast<QTextEdit *>(o)) {
    t->setPlainText(items.join(QLatin1Char('\n')));
  } else {
    return unknown(QStringLiteral("ITEMS"));
  }
  return {};
}

// Sets a column's title or tool tip through the view that owns the header. The column counts from
// 0 and apply has already refused negative ones, so only the upper bound is tested here: column 3
// of a three-column table is out of bounds.
QString setColumn(QObject *o, int column, const QString &property, const QString &value) {
  auto *view = qobject_cast<QAbstractItemView *>(o);
  if (auto *header = qobject_cast<QHeaderView *>(o)) {
    // A header is an item view itself, so the cast above succeeds on it; the view it belongs to is
    // wanted instead.
    view = qobject_cast<QAbstractItemView *>(header->parentWidget());
  }
  const int role = property == QLatin1String("TEXT") || property == QLatin1String("CAPTION")
                       ? Qt::DisplayRole
                   : property == QLatin1String("HINT") ? Qt::ToolTipRole
                                                       : -1;
  if (!view || role < 0) {
    return unknown(property);
  }
  if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
    if (column >= tree->columnCount()) {
      return QStringLiteral("List index out of bounds (%1)").arg(column);
    }
    tree->headerItem()->setData(column, role, value);
    return {};
  }
  QAbstractItemModel *model = view->model();
  if (!model || column >= model->columnCount()) {
    return QStringLiteral("List index out of bounds (%1)").arg(column);
  }
  model->setHeaderData(column, Qt::Horizontal, value, role);
  return {};
}

// The caller lets only LEFT, TOP, WIDTH and HEIGHT through, so the last branch is HEIGHT. Each
// call changes one value and passes the widget's current one for the other. Blanks around the
// number are accepted, but "12px" is refused and the widget stays as it was.
QString setGeometryValue(QWidget *w, const QString &property, const QString &value) {
  bool ok = false;
  const int n = value.trimmed().toInt(&ok);
  if (!ok) {
    return QStringLiteral("'%1' is not a valid integer value").arg(value);
  }
  if (property == QLatin1String("LEFT")) {
    w->move(n, w->y());
  } else if (property == QLatin1String("TOP")) {
    w->move(w->x(), n);
  } else if (property == QLatin1String("WIDTH")) {
    w->resize(n, w->height());
  } else {
    w->resize(w->width(), n);
  }
  return {};
}

// An empty value is valid and removes the shortcut. Any other value must give at least one key and
// no unknown one; a sequence with a single bad key is refused whole, before the object is touched.
QString setShortcut(QObject *o, const QString &value) {
  const QKeySequence keys(value, QKeySequence::PortableText);
  bool valid = !keys.isEmpty();
  for (int i = 0; i < keys.count(); ++i) {
    valid = valid && keys[i].key() != Qt::Key_unknown;
  }
  if (!value.isEmpty() && !valid) {
    return QStringLiteral("'%1' is not a valid key combination").arg(value);
  }
  if (auto *a = qobject_cast<QAction *>(o)) {
    a->setShortcut(keys);
  } else if (auto *b = qobject_cast<QAbstractButton *>(o)) {
    b->setShortcut(keys);
  } else {
    return unknown(QStringLiteral("SHORTCUT"));
  }
  return {};
}

QString setFont(QObject *o, const QString &property, const QString &value) {
  auto *w = qobject_cast<QWidget *>(o);
  if (!w) {
    return unknown(QStringLiteral("FONT"));
  }
  // Working on a copy of the current font keeps what the entry does not name: a new size leaves
  // family and weight alone. The font is set only after the value has passed, so a size outside 1
  // to 200 changes nothing.
  QFont font = w->font();
  if (property == QLatin1String("NAME")) {
    font.setFamily(value);
  } else if (property == QLatin1String("SIZE")) {
    bool ok = false;
    const int size = value.trimmed().toInt(&ok);
    if (!ok || size <= 0 || size > 200) {
      return QStringLiteral("'%1' is not a valid font size").arg(value);
    }
    font.setPointSize(size);
  } else {
    return unknown(property);
  }
  w->setFont(font);
  return {};
}

QString setTextProperty(QObject *o, const QString &property, const QString &value) {
  return TPropertyTranslator::SetStringProperty(o, property, value);
}

} // namespace

QStringList WidgetTranslator::SplitList(const QString &kind, const QString &value) {
  if (kind == QLatin1String("TEXT")) {
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text that ends with a line break splits into one empty piece too many: "one\ntwo\n" gives
    // three pieces and two lines. Only one such piece is dropped, so blank lines before it stay,
    // and an empty value gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
      lines.removeLast();
    }
    return lines;
  }
  // Items are separated by a comma or by blanks; a double quote starts a
  // quoted item in which a doubled quote stands for one.
  QStringList items;
  const qsizetype n = value.size();
  // Every character up to the space counts as blank, tabs and line breaks included. The range test
  // lets the loops below call it at the end of the value.
  const auto blank = [&](qsizetype i) { return i < n && value.at(i) <= QLatin1Char(' '); };
  qsizetype i = 0;
  while (blank(i)) {
    ++i;
  }
  // Each pass reads one item, then the blanks and at most one comma after it. For example a, "b
  // ""c""", gives three items: a, then b "c" with its quotes, then an empty one for the final
  // comma. Two commas in a row also give an empty item, since the unquoted loop stops at once on
  // the second. A quote that is never closed runs to the end of the value.
  while (i < n) {
    QString item;
    if (value.at(i) == QLatin1Char('"')) {
      for (++i; i < n; ++i) {
        if (value.at(i) == QLatin1Char('"')) {
          if (i + 1 < n && value.at(i + 1) == QLatin1Char('"')) {
            item += QLatin1Char('"');
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          item += value.at(i);
        }
      }
    } else {
      while (i < n && !blank(i) && value.at(i) != QLatin1Char(',')) {
        item += value.at(i++);
      }
    }
    items << item;
    while (blank(i)) {
      ++i;
    }
    if (i < n && value.at(i) == QLatin1Char(',')) {
      ++i;
      if (i == n) {
        items << QString(); // a final comma ends with an empty item
      }
      while (blank(i)) {
        ++i;
      }
    }
  }
  return items;
}

// Resolves the path before looking at the property, because the same property name means different
// things under different paths: TEXT alone is the widget's text, under ITEMS the entries, under
// COLUMNS[n] a column title. After a leading HEADER only one path part may remain; a deeper path
// is reported as unknown. COLUMNS without an index falls through to the same error.
QString WidgetTranslator::apply(QObject *component, const QStringList &path,
                                const QString &property, const QString &value, bool) {
  QObject *target = component;
  QStringList rest = path;
  if (!rest.isEmpty() && rest.first() == QLatin1String("HEADER") && rest.size() > 1) {
    rest.removeFirst(); // Header.Columns[n]: the columns of the tree itself
  }
  if (!rest.isEmpty()) {
    const auto [name, index] = splitIndex(rest.first());
    if (rest.size() > 1) {
      return unknown(rest.at(1));
    }
    if (name == QLatin1String("ITEMS") || name == QLatin1String("LINES")) {
      return setItems(target, property, value);
    }
    if (name == QLatin1String("COLUMNS") && index >= 0) {
      return setColumn(target, index, property, value);
    }
    if (name == QLatin1String("FONT")) {
      return setFont(target, property, value);
    }
    return unknown(name);
  }
  if (property == QLatin1String("CAPTION")) {
    return setCaption(target, value) ? QString() : unknown(property);
  }
  if (property == QLatin1String("TEXT")) {
    return setText(target, value) ? QString() : setTextProperty(target, property, value);
  }
  if (property == QLatin1String("HINT")) {
    if (auto *a = qobject_cast<QAction *>(target)) {
      a->setToolTip(value);
    } else if (auto *w = qobject_cast<QWidget *>(target)) {
      w->setToolTip(value);
    } else {
      return unknown(property);
    }
    return {};
  }
  if (property == QLatin1String("TEXTHINT")) {
    if (auto *e = qobject_cast<QLineEdit *>(target)) {
      e->setPlaceholderText(value);
      return {};
    }
    // Other widgets are reached through their Qt property, whose name must be spelled exactly as
    // Qt has it.
    return setTextProperty(target, QStringLiteral("placeholderText"), value);
  }
  if (property == QLatin1String("SHORTCUT")) {
    return setShortcut(target, value);
  }
  if (property == QLatin1String("LEFT") || property == QLatin1String("TOP") ||
      property == QLatin1String("WIDTH") || property == QLatin1String("HEIGHT")) {
    auto *w = qobject_cast<QWidget *>(target);
    return w ? setGeometryValue(w, property, value) : unknown(property);
  }
  return setTextProperty(target, property, value);
}

void InstallWidgetTranslator() {
  // Static because LanguageManager is given its address and uses it after this function returns. A
  // repeated call sets the same pointer again but does not install the Qt texts twice.
  static WidgetTranslator translator;
  static bool qtTexts = false;
  if (!qtTexts) {
    qtTexts = true;
    InstallQtTextTranslator();
  }
  LanguageManager.setPropertyTranslator(&translator);
}
