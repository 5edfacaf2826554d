#pragma once

#include "foundation/LangConsts.h"
#include "foundation/Options.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class MaskListEditor;
class OptionBindings;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Builds one page of the options dialog from top to bottom and binds each
// control to its setting. Every widget gets its component's name; a label of a
// field is named "<field>_label", a unit after it "<field>_unit". Controls go
// into the innermost open group (a checkable group enables its content only
// while checked). A number field without a label of its own is named by the
// control made before it.
class SetupPageBuilder {
public:
  SetupPageBuilder(QWidget *page, OptionBindings &bindings);

  QCheckBox *check(const char *name, const QString &caption, bool TOptions::*field);
  QGroupBox *beginGroup(const char *name, const QString &title);
  QGroupBox *beginCheckGroup(const char *name, const QString &title, bool TOptions::*field);
  void endGroup();

  QLineEdit *number(const char *name, const QString &label, int TOptions::*field, int min, int max,
                    const QString &unit = {}, int scale = 1);
  QLineEdit *number(const char *name, const QString &label, qint64 TOptions::*field, qint64 min,
                    qint64 max, const QString &unit, qint64 scale);
  QLineEdit *text(const char *name, const QString &label, QString TOptions::*field,
                  bool password = false);
  QLineEdit *port(const char *name, const QString &label, QString TOptions::*field,
                  std::function<bool()> needed);
  // A folder field with its picker button, named by the group it sits in.
  QLineEdit *folder(const char *name, const char *button, QString TOptions::*field,
                    LangConst picker, std::function<bool()> needed = {});
  // A file field with its button (an open-file dialog with that filter).
  QLineEdit *file(const char *name, const char *button, const QString &hint,
                  QString TOptions::*field, const QString &filter, bool quoted);
  QComboBox *choice(const char *name, const QString &label, const QStringList &items,
                    int TOptions::*field);
  MaskListEditor *masks(const char *list, const char *edit, const char *prefix,
                        QString TOptions::*field);
  // A number field bound by the caller; *namer gets what names it.
  QLineEdit *numberField(const char *name, const QString &label, const QString &unit,
                         QWidget **namer);
  OptionBindings &bindings() const { return m_bindings; }
  QLabel *label(const char *name, const QString &text);
  void addWidget(QWidget *widget);
  void stretch();

  QWidget *parentWidget() const;

private:
  QBoxLayout *layout() const { return m_layouts.last(); }
  QLabel *fieldLabel(const char *name, const QString &text);
  QLineEdit *numberEdit(const char *name);
  void addRow(QLabel *label, QWidget *field, const char *name, const QString &unit);

  QWidget *m_page;
  OptionBindings &m_bindings;
  QList<QBoxLayout *> m_layouts;
  QList<QWidget *> m_parents;
  QWidget *m_lastNamer = nullptr; // names a number field made without a label
};
