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
  // Qt's translation of one of its texts in any context (empty: none).
  QString qtText(const char *context, const char *sourceText) const {
    return m_qt ? m_qt->translate(context, sourceText) : QString();
  }

  static bool WidgetContext(const char *context);

private:
  std::unique_ptr<QTranslator> m_qt;
};

// Installs the translators (Qt's widget texts for the loaded language, and
// the program's texts above them) into the application once; later calls install it
// again, so that open windows re-read Qt's texts after a language change.
void InstallQtTextTranslator();

// Qt's own translation, for the loaded language, of a text of its own in
// any context (the network's too, which the installed translators leave
// English for the log); empty when Qt has none.
QString QtOwnTranslation(const char *context, const char *sourceText);
