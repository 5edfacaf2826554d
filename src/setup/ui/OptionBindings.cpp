/*
 * Keeps a list of load and store functions, one pair for each bound field, and runs them in the
 * order of binding. A store function returns an error text, empty when the value was taken;
 * refused numbers and ports leave their field unchanged. Missing folders are not errors at that
 * point: store() only collects them, and makeFolders() creates them afterwards. Both calls start
 * by resetting the first refused control.
 */
#include "setup/ui/OptionBindings.h"

#include "setup/SetupChecks.h"
#include "setup/ui/MaskListEditor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <utility>

// The functions given by the methods below hold plain pointers to their controls, so the controls
// must exist whenever load() or store() runs.
void OptionBindings::custom(TOptionField field, std::function<void(const TOptions &)> load,
                            std::function<QString(TOptions &)> store, QWidget *control) {
  m_copy.track(field);
  m_bindings.append({std::move(load), std::move(store), control});
}

// A check box has no invalid state, so its store always returns an empty text and no control is
// passed on.
void OptionBindings::check(QAbstractButton *box, bool TOptions::*field) {
  custom(
      field, [box, field](const TOptions &o) { box->setChecked(o.*field); },
      [box, field](TOptions &o) {
        o.*field = box->isChecked();
        return QString();
      });
}

void OptionBindings::check(QGroupBox *group, bool TOptions::*field) {
  custom(
      field, [group, field](const TOptions &o) { group->setChecked(o.*field); },
      [group, field](TOptions &o) {
        o.*field = group->isChecked();
        return QString();
      });
}

// The limits apply to the number as shown, before scaling. With a scale of 1024 a field of 5120 is
// shown as 5 and stored again as 5 * 1024. The scale must not be 0. The label is read at store
// time, so an error carries the caption shown at that moment.
void OptionBindings::number(QLineEdit *edit, qint64 TOptions::*field, qint64 min, qint64 max,
                            QWidget *label, qint64 scale) {
  custom(
      field,
      [edit, field, scale](const TOptions &o) { edit->setText(QString::number(o.*field / scale)); },
      [edit, field, min, max, label, scale](TOptions &o) {
        qint64 value = 0;
        const QString error = CheckNumber(fieldName(label), edit->text(), min, max, value);
        if (error.isEmpty()) {
          o.*field = value * scale;
        }
        return error;
      },
      edit);
}

void OptionBindings::number(QLineEdit *edit, int TOptions::*field, int min, int max, QWidget *label,
                            int scale) {
  custom(
      field,
      [edit, field, scale](const TOptions &o) { edit->setText(QString::number(o.*field / scale)); },
      [edit, field, min, max, label, scale](TOptions &o) {
        qint64 value = 0;
        const QString error = CheckNumber(fieldName(label), edit->text(), min, max, value);
        if (error.isEmpty()) {
          // The limits are ints, so an accepted value survives the cast. The product is computed
          // in int as well, so max * scale has to fit one.
          o.*field = int(value) * scale;
        }
        return error;
      },
      edit);
}

void OptionBindings::text(QLineEdit *edit, QString TOptions::*field) {
  custom(
      field, [edit, field](const TOptions &o) { edit->setText(o.*field); },
      [edit, field](TOptions &o) {
        o.*field = edit->text();
        return QString();
      });
}

// An empty `needed` makes the port optional; it is tested first because calling an empty
// std::function throws. The condition is asked at store time and so sees the current state of the
// controls.
void OptionBindings::port(QLineEdit *edit, QString TOptions::*field, QWidget *label,
                          std::function<bool()> needed) {
  custom(
      field, [edit, field](const TOptions &o) { edit->setText(o.*field); },
      [edit, field, label, needed](TOptions &o) {
        const QString error = CheckPort(fieldName(label), edit->text(), needed && needed());
        if (error.isEmpty()) {
          o.*field = edit->text().trimmed();
        }
        return error;
      },
      edit);
}

// Never refuses a value itself. Unlike for a port, leaving out `needed` means that the folder is
// wanted.
void OptionBindings::folder(QLineEdit *edit, QString TOptions::*field, QWidget *label,
                            std::function<bool()> needed) {
  custom(
      field, [edit, field](const TOptions &o) { edit->setText(o.*field); },
      [this, edit, field, label, needed](TOptions &o) {
        const QString typed = edit->text().trimmed();
        // Only a changed folder is made: one that is kept is the program's own business.
        if (typed != o.*field && (!needed || needed()) && !typed.isEmpty() &&
            !QFileInfo(typed).isDir()) {
          m_missingFolders.append({fieldName(label), typed, edit});
        }
        o.*field = typed;
        return QString();
      },
      edit);
}

// A value outside the list shows as no selection, and store then leaves the field alone: with 3
// entries, a field of 5 shows blank and stays 5. The entries have to be in the box before load(),
// as their count is tested.
void OptionBindings::choice(QComboBox *box, int TOptions::*field) {
  custom(
      field,
      [box, field](const TOptions &o) {
        box->setCurrentIndex(o.*field >= 0 && o.*field < box->count() ? o.*field : -1);
      },
      [box, field](TOptions &o) {
        if (box->currentIndex() >= 0) {
          o.*field = box->currentIndex();
        }
        return QString();
      });
}

void OptionBindings::masks(MaskListEditor *list, QString TOptions::*field) {
  custom(
      field, [list, field](const TOptions &o) { list->setSetting(o.*field); },
      [list, field](TOptions &o) {
        o.*field = list->setting();
        return QString();
      });
}

void OptionBindings::load() {
  for (const Binding &b : m_bindings) {
    b.load(m_copy.edited());
  }
}

QStringList OptionBindings::store() {
  QStringList errors;
  m_firstRefused = nullptr;
  // Drops folders noted by an earlier store(), which would otherwise be created along with the new
  // ones.
  m_missingFolders.clear();
  // Goes on after an error, so that all refused values are reported together.
  for (const Binding &b : m_bindings) {
    const QString error = b.store(m_copy.edited());
    if (!error.isEmpty()) {
      errors.append(error);
      if (m_firstRefused == nullptr) {
        m_firstRefused = b.control;
      }
    }
  }
  return errors;
}

namespace {

// The outermost of the folders a mkpath of `path` would make.
QString firstMissing(const QString &path) {
  // With only "/a" existing, "/a/b/c" steps to "/a/b", finds "/a" present and returns "/a/b". At
  // the root the parent equals the folder itself, which ends the loop.
  QString missing = QDir::cleanPath(QDir(path).absolutePath());
  for (QString up = QFileInfo(missing).path(); up != missing && !QFileInfo::exists(up);
       up = QFileInfo(up).path()) {
    missing = up;
  }
  return missing;
}

// Removes the folders made from `top` down to `path`, while they are empty.
void removeMade(const QString &path, const QString &top) {
  // rmdir() fails on a folder with content, which ends the loop. Stopping at `top` keeps the
  // parent that was there before, even if it is empty.
  for (QString folder = QDir::cleanPath(QDir(path).absolutePath());
       folder.startsWith(top) && QDir().rmdir(folder); folder = QFileInfo(folder).path()) {
    if (folder == top) {
      break;
    }
  }
}

} // namespace

QStringList OptionBindings::makeFolders() {
  QStringList errors;
  m_firstRefused = nullptr;
  QList<std::pair<QString, QString>> made; // path, the outermost folder made for it
  // The member is emptied before the work starts, so a second call without a new store() creates
  // nothing.
  for (const MissingFolder &folder : std::exchange(m_missingFolders, {})) {
    // Has to be found before CheckFolder() creates the path; afterwards nothing would be missing.
    const QString top = firstMissing(folder.path);
    const QString error = CheckFolder(folder.name, folder.path);
    if (error.isEmpty()) {
      made.append({folder.path, top});
    } else {
      errors.append(error);
      if (m_firstRefused == nullptr) {
        m_firstRefused = folder.control;
      }
    }
  }
  // A refused OK writes nothing: the folders it made go again.
  if (!errors.isEmpty()) {
    // Newest first: if "/a/b" was made and then "/a/b/c", the inner one must go before the outer
    // one is empty and can be removed.
    for (auto it = made.crbegin(); it != made.crend(); ++it) {
      removeMade(it->first, it->second);
    }
  }
  return errors;
}

// Falls back to the object name for other widgets and gives an empty name for null.
QString OptionBindings::fieldName(const QWidget *label) {
  QString name;
  if (const auto *l = qobject_cast<const QLabel *>(label)) {
    name = l->text();
  } else if (const auto *b = qobject_cast<const QAbstractButton *>(label)) {
    name = b->text();
  } else if (const auto *g = qobject_cast<const QGroupBox *>(label)) {
    name = g->title();
  } else if (label != nullptr) {
    name = label->objectName();
  }
  name.remove(QLatin1Char('&'));
  name = name.trimmed();
  // Trims after each cut, so marks separated by blanks go too: "Port: *" becomes "Port:" and then
  // "Port".
  while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char('*'))) {
    name.chop(1);
    name = name.trimmed();
  }
  return name;
}
