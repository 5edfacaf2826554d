#pragma once

#include <QTranslator>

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

// Installs the translator into the application once; later calls install it
// again, so that open windows re-read Qt's texts after a language change.
void InstallQtTextTranslator();
