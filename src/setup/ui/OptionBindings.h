#pragma once

#include "setup/SetupOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class MaskListEditor;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QWidget;

// Ties the options dialog's controls to the fields of its working copy: each
// binding reads its field into the control (load) and checks and writes the
// control's value back (store). A number field names itself in its error by
// the text of the label given, and the control that holds a refused value is
// kept, so that the dialog can show it. Every bound field is tracked by the
// copy, so only those reach the program's settings at OK.
class OptionBindings {
public:
  explicit OptionBindings(SetupOptions &copy) : m_copy(copy) {}

  void check(QAbstractButton *box, bool TOptions::*field);
  void check(QGroupBox *group, bool TOptions::*field);
  // Shown as field / scale, stored as number * scale.
  void number(QLineEdit *edit, int TOptions::*field, int min, int max, QWidget *label,
              int scale = 1);
  void number(QLineEdit *edit, qint64 TOptions::*field, qint64 min, qint64 max, QWidget *label,
              qint64 scale = 1);
  void text(QLineEdit *edit, QString TOptions::*field);
  // A port kept as its text; checked when it is not empty or `needed` says so.
  void port(QLineEdit *edit, QString TOptions::*field, QWidget *label,
            std::function<bool()> needed);
  // A folder that must exist or be made at OK while `needed` says so; it is
  // made by makeFolders, once nothing else refuses the OK.
  void folder(QLineEdit *edit, QString TOptions::*field, QWidget *label,
              std::function<bool()> needed = {});
  void choice(QComboBox *box, int TOptions::*field);
  void masks(MaskListEditor *list, QString TOptions::*field);
  // Any other binding: load, and store returning an error text (empty: good);
  // `control` is the one that holds the value checked.
  void custom(TOptionField field, std::function<void(const TOptions &)> load,
              std::function<QString(TOptions &)> store, QWidget *control = nullptr);

  void load();
  // Every control into the copy; the errors of the values refused.
  QStringList store();
  // Makes the missing folders the last store took; the errors of those that
  // cannot be made (firstRefused then names the first one's field).
  QStringList makeFolders();
  // The control of the first value the last store refused; null when none.
  QWidget *firstRefused() const { return m_firstRefused; }

  // The name a control or label shows, without accelerators and colons.
  static QString fieldName(const QWidget *label);

private:
  struct Binding {
    std::function<void(const TOptions &)> load;
    std::function<QString(TOptions &)> store;
    QWidget *control;
  };
  struct MissingFolder {
    QString name; // the field's name, for its error
    QString path;
    QWidget *control;
  };
  SetupOptions &m_copy;
  QList<Binding> m_bindings;
  QList<MissingFolder> m_missingFolders;
  QWidget *m_firstRefused = nullptr;
};
