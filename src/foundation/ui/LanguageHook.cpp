/*
 * Translates windows and does so again when the language changes. RunLanguageChange() loads the
 * texts into the shared LanguageManager; ApplyLoadedLanguage() then translates the starting window
 * directly and sends the other hooked windows a private event, which a hook's event filter answers
 * with apply(). TranslateWindow() does the work for one window. The starter's errors are returned
 * to the caller, while the other windows' errors stay in their hooks and are shown if a display
 * function is set.
 */
#include "foundation/ui/LanguageHook.h"

#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/QtTextTranslator.h"
#include "foundation/ui/WidgetTranslator.h"

#include <QApplication>
#include <QComboBox>
#include <QList>

LanguageHook::LanguageHook(QWidget *window, std::function<void()> refresh)
    : QObject(window), m_window(window), m_refresh(std::move(refresh)) {
  window->installEventFilter(this);
  // Runs before showErrorsWith() can be called, so errors of this first pass wait in m_errors
  // until then.
  apply();
}

LanguageHook *LanguageHook::of(QWidget *window) {
  LanguageHook *own = nullptr;
  for (LanguageHook *hook : window->findChildren<LanguageHook *>(Qt::FindDirectChildrenOnly)) {
    // With several hooks on one window, the last in child order is taken.
    own = hook;
  }
  return own;
}

QEvent::Type LanguageHook::LanguageChangedEvent() {
  // Registered once and kept: a new number at each call would never match the one the filter
  // compares with.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

QString LanguageHook::apply() {
  if (!m_window) {
    return {};
  }
  m_section = TLanguageManager::SectionOf(m_window);
  m_errors = TranslateWindow(m_window);
  // Comes after the translation, so that texts the window sets itself are not overwritten by it.
  if (m_refresh) {
    m_refresh();
  }
  if (m_showErrors && !m_errors.isEmpty()) {
    m_showErrors(m_errors);
  }
  return m_errors;
}

void LanguageHook::showErrorsWith(std::function<void(const QString &errors)> show) {
  m_showErrors = std::move(show);
  if (m_showErrors && !m_errors.isEmpty()) {
    m_showErrors(m_errors);
  }
}

bool LanguageHook::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_window && event->type() == LanguageChangedEvent()) {
    apply();
    return true;
  }
  // A hook made in a base class's constructor translated the window under
  // the base's name; by the first showing it has its own.
  if (watched == m_window && (event->type() == QEvent::Polish || event->type() == QEvent::Show) &&
      TLanguageManager::SectionOf(m_window) != m_section) {
    // apply() stores the new section, so later showings do not translate again while the name
    // stays the same.
    apply();
  }
  return QObject::eventFilter(watched, event);
}

QString TranslateWindow(QWidget *window) {
  InstallWidgetTranslator();
  const QList<QComboBox *> boxes = window->findChildren<QComboBox *>();
  QList<int> chosen;
  for (QComboBox *box : boxes) {
    chosen << box->currentIndex();
  }
  LanguageManager.TranslateForm(window);
  for (int i = 0; i < boxes.size(); ++i) {
    // Restores a choice only if the translation left the box with none and the old index still
    // exists: index 2 comes back in a box of five entries, but not in one refilled with two.
    if (boxes[i]->currentIndex() == -1 && chosen[i] >= 0 && chosen[i] < boxes[i]->count()) {
      boxes[i]->setCurrentIndex(chosen[i]);
    }
  }
  return LanguageManager.ErrorText;
}

namespace {

QList<QPointer<LanguageHook>> hookedWindows() {
  QList<QPointer<LanguageHook>> hooks;
  for (QWidget *top : QApplication::topLevelWidgets()) {
    // A dialog owned by another window is a top-level window of its own and
    // a child of its owner: each hook is taken once.
    for (LanguageHook *hook : top->findChildren<LanguageHook *>()) {
      if (!hooks.contains(hook)) {
        hooks << hook;
      }
    }
  }
  return hooks;
}

} // namespace

void SendLanguageChanged(QWidget *except) {
  for (const QPointer<LanguageHook> &hook : hookedWindows()) {
    // Handling the event for an earlier window may have destroyed this one; the guarded pointer is
    // then null.
    if (!hook || !hook->window() || hook->window() == except) {
      continue;
    }
    // The event can live on the stack because sendEvent returns only after it has been handled.
    QEvent event(LanguageHook::LanguageChangedEvent());
    QCoreApplication::sendEvent(hook->window(), &event);
  }
}

bool RunLanguageChange(const QString &Code, QWidget *starter, QString *errors) {
  QString loadErrors;
  // A failed load returns before any window is translated again.
  if (!LoadLanguageTexts(LanguageManager, Code, &loadErrors)) {
    if (errors) {
      *errors = loadErrors;
    }
    return false;
  }
  const QString applyErrors = ApplyLoadedLanguage(starter);
  if (errors) {
    *errors = loadErrors + applyErrors;
  }
  return true;
}

QString ApplyLoadedLanguage(QWidget *starter) {
  InstallQtTextTranslator(); // Qt's own texts in open windows follow
  QString collected;
  if (starter) {
    LanguageHook *own = LanguageHook::of(starter);
    // A starter without a hook is still translated, but has no refresh or error display of its
    // own.
    collected = own ? own->apply() : TranslateWindow(starter);
  }
  // The starter is left out because it has just been translated.
  SendLanguageChanged(starter);
  return collected;
}
