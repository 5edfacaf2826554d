#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// How a window takes part in translation. A window makes one hook when it is
// created: the hook translates the window at once from the loaded language's
// window entries (they stay loaded, so windows created after a language
// change get the new language too), and again whenever the language changes.
// The optional refresh then rebuilds the texts the window puts together in
// code from the translatable strings.
//
//   new LanguageHook(this, [this] { retranslateStatusTexts(); });
//
// The hook is a child of the window and goes with it.
class LanguageHook : public QObject {
  Q_OBJECT
public:
  explicit LanguageHook(QWidget *window, std::function<void()> refresh = {});
  // The window's own hook; null when it has none.
  static LanguageHook *of(QWidget *window);

  QWidget *window() const { return m_window; }
  // Translates the window now; the errors of its entries (empty when none).
  QString apply();
  QString lastErrors() const { return m_errors; }
  // The errors of the translation made already and of every later one go
  // to `show` (the main window's warning box): a bad entry in a language
  // file is seen, not only logged.
  void showErrorsWith(std::function<void(const QString &errors)> show);

  // The event every hooked window receives when the language changed; it is
  // sent, not posted, so each window is done before the next one gets it.
  static QEvent::Type LanguageChangedEvent();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPointer<QWidget> m_window;
  std::function<void()> m_refresh;
  std::function<void(const QString &)> m_showErrors;
  QString m_section; // the language section of the last translation
  QString m_errors;
};

// Translates one window from the loaded language, keeping the chosen entry of
// every combo box whose items the translation replaced. Returns the errors.
QString TranslateWindow(QWidget *window);

// Sends LanguageChangedEvent synchronously to every hooked window except
// `except`, in the order of the top-level windows.
void SendLanguageChanged(QWidget *except = nullptr);

// The language-change sequence: loads the language of Code; when its files
// exist, refills the translatable strings, forgets the named strings (the
// window entries stay for later windows), re-translates the starter (through
// its hook when it has one) and then every other hooked window. False when
// the language was not found: nothing changed, and the caller empties the
// chosen code. *errors gets the loading and translation errors.
bool RunLanguageChange(const QString &Code, QWidget *starter, QString *errors = nullptr);

// The second half of the sequence, for a language already loaded (the start
// loads it before anything can show a box): Qt's own texts follow it, the
// starter is translated, then every other hooked window. Returns the
// starter's translation errors.
QString ApplyLoadedLanguage(QWidget *starter);
