#pragma once

#include <QTranslator>

#include <memory>

// The texts Qt's own widgets put up — the edit menu of line and text edits,
// the standard buttons of message boxes and dialog button boxes — taken from
// the translatable strings (str_edit_*, str_dlg_btn_*), so they follow the
// chosen language. Texts it does not know stay Qt's.
class QtTextTranslator final : public QTranslator {
public:
  using QTranslator::QTranslator;

  QString translate(const char *context, const char *sourceText, const char *disambiguation,
                    int n) const override;
  bool isEmpty() const override { return false; }
};

// Qt's own translation (qtbase_<code>.qm of the Qt installation) of the
// texts of its widgets: file and font dialogs, shortcut names ("Del"),
// standard buttons. Other contexts (network, file and process errors) stay
// English, as the log that shows them.
class QtWidgetTranslations final : public QTranslator {
public:
  explicit QtWidgetTranslations(QObject *parent = nullptr);

  // False when Qt has no translation for the code (or the code is empty).
  bool loadLanguage(const QString &code);

  QString translate(const char *context, const char *sourceText, const char *disambiguation,
                    int n) const override;
  bool isEmpty() const override { return !m_qt; }

  static bool WidgetContext(const char *context);

private:
  std::unique_ptr<QTranslator> m_qt;
};

// Installs the translators (Qt's widget texts for the loaded language, and
// the program's texts above them) into the application once; later calls install it
// again, so that open windows re-read Qt's texts after a language change.
void InstallQtTextTranslator();
