/*
 * Supplies the texts of Qt's own widgets in the loaded language from two layered translators. Qt
 * asks the program's strings first, then the wrapper around Qt's translation file, and falls back
 * to the English source when both return a null string. InstallQtTextTranslator reads the language
 * code from LanguageManager, so it has to run after the language is loaded, and again after each
 * change. QtOwnTranslation goes past the context filter of the wrapper, which lets a window show a
 * translated network text while the same text stays English in the log.
 */
#include "foundation/ui/QtTextTranslator.h"

#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>

namespace {

// Qt's source texts (with their accelerators) and the string that replaces
// them, for the contexts of its edit menus and standard buttons.
const QHash<QByteArray, LangConst> &textTable() {
  // The keys are compared byte for byte, accelerator included, so "&Copy" is found and "Copy" is
  // not; a button that Qt writes both ways needs two entries. The values are string identifiers,
  // not texts, so the table stays valid when the language changes.
  static const QHash<QByteArray, LangConst> table{
      {"&Undo", LangConst::str_edit_undo},
      {"&Redo", LangConst::str_edit_redo},
      {"Cu&t", LangConst::str_edit_cut},
      {"&Copy", LangConst::str_edit_copy},
      {"Copy &Link Location", LangConst::str_edit_copylink},
      {"&Paste", LangConst::str_edit_paste},
      {"Delete", LangConst::str_edit_delete},
      {"Select All", LangConst::str_edit_selectall},
      {"OK", LangConst::str_dlg_btn_ok},
      {"&OK", LangConst::str_dlg_btn_ok},
      {"Cancel", LangConst::str_dlg_btn_cancel},
      {"&Cancel", LangConst::str_dlg_btn_cancel},
      {"&Yes", LangConst::str_dlg_btn_yes},
      {"Yes", LangConst::str_dlg_btn_yes},
      {"&No", LangConst::str_dlg_btn_no},
      {"No", LangConst::str_dlg_btn_no},
      {"Close", LangConst::str_dlg_btn_close},
      {"&Close", LangConst::str_dlg_btn_close},
      {"Abort", LangConst::str_dlg_btn_abort},
      {"Retry", LangConst::str_dlg_btn_retry},
      {"Ignore", LangConst::str_dlg_btn_ignore},
      {"Yes to &All", LangConst::str_dlg_btn_yestoall},
      {"N&o to All", LangConst::str_dlg_btn_notoall},
      {"Help", LangConst::str_dlg_btn_help},
      {"&Help", LangConst::str_dlg_btn_help},
      // The file dialog's accept button and the standard Open and Save.
      {"Open", LangConst::str_dlg_btn_open},
      {"&Open", LangConst::str_dlg_btn_open},
      {"Save", LangConst::str_dlg_btn_save},
      {"&Save", LangConst::str_dlg_btn_save},
      // The font dialog's labels.
      {"&Font", LangConst::str_fontdlg_name},
      {"Font st&yle", LangConst::str_fontdlg_style},
      {"&Size", LangConst::str_fontdlg_size},
      {"Sample", LangConst::str_fontdlg_example},
      {"Wr&iting System", LangConst::str_fontdlg_script},
      {"Select Font", LangConst::str_fontdlg_caption},
  };
  return table;
}

// Limits the program's strings to these contexts, because the table is keyed by source text alone
// and a word such as "Open" or "Delete" could mean something else in another part of Qt.
bool knownContext(const char *context) {
  static const QByteArrayList contexts{
      "QLineEdit",    "QWidgetTextControl", "QPlatformTheme", "QMessageBox", "QDialogButtonBox",
      "QInputDialog", "QFileDialog",        "QFontDialog",    "QGnomeTheme", "QFileDialogPrivate"};
  return context && contexts.contains(QByteArray(context));
}

} // namespace

QString QtTextTranslator::translate(const char *context, const char *sourceText, const char *,
                                    int) const {
  // A null string tells Qt that this translator has no answer, so it goes on to the next one.
  if (!knownContext(context) || !sourceText) {
    return {};
  }
  const auto it = textTable().constFind(QByteArray(sourceText));
  // The text is looked up at each call, so it follows the strings loaded at that moment.
  return it == textTable().cend() ? QString() : LangText(*it);
}

QtWidgetTranslations::QtWidgetTranslations(QObject *parent) : QTranslator(parent) {}

// Replaces the inner translator, which is never installed itself: the application knows just this
// wrapper, so the old one can be dropped here without removing it from the application first.
bool QtWidgetTranslations::loadLanguage(const QString &code) {
  m_qt = std::make_unique<QTranslator>();
  // The code is lowered to build the file name: "DE" looks for "qtbase_de".
  if (code.isEmpty() || !m_qt->load(QStringLiteral("qtbase_") + code.toLower(),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Dropping the translator after a failed load makes isEmpty true and both lookups empty, so no
    // text of the previous language stays in use.
    m_qt.reset();
    return false;
  }
  return true;
}

QString QtWidgetTranslations::translate(const char *context, const char *sourceText,
                                        const char *disambiguation, int n) const {
  // The context is checked before the lookup, so an error text from another part of Qt stays
  // English even when the file has a translation for it.
  if (!m_qt || !context || !WidgetContext(context)) {
    return {};
  }
  return m_qt->translate(context, sourceText, disambiguation, n);
}

// A context added here is translated wherever Qt uses it, including texts that code passes on to
// the log, so it should hold widget texts alone.
bool QtWidgetTranslations::WidgetContext(const char *context) {
  // The windows' own texts; never the network's, the files' or the
  // processes' error texts, which reach the log (written in English).
  static const QByteArrayList contexts{"QFileDialog",
                                       "QFileSystemModel",
                                       "QFileDialogPrivate",
                                       "QFontDialog",
                                       "QColorDialog",
                                       "QMessageBox",
                                       "QDialogButtonBox",
                                       "QPlatformTheme",
                                       "QGnomeTheme",
                                       "QInputDialog",
                                       "QShortcut",
                                       "QKeySequenceEdit",
                                       "QLineEdit",
                                       "QWidgetTextControl",
                                       "QAbstractSpinBox",
                                       "QScrollBar",
                                       "QTabBar",
                                       "QToolBar",
                                       "QToolButton",
                                       "QDockWidget",
                                       "QErrorMessage",
                                       "QProgressDialog",
                                       "QWizard",
                                       "QCalendarWidget",
                                       "QMdiSubWindow",
                                       "QMenuBar",
                                       "QComboBox",
                                       "QUnicodeControlCharacterMenu",
                                       "QAccessibleButton",
                                       "QSidebar",
                                       "QPrintDialog",
                                       "QPageSetupWidget",
                                       "QAbstractFileIconProvider",
                                       "QDialog",
                                       "QWhatsThisAction",
                                       "QFontDatabase"};
  return contexts.contains(QByteArray(context));
}

namespace {
// Null until the first installation; QtOwnTranslation returns an empty string until then, and
// callers use their own words.
QtWidgetTranslations *qtTexts = nullptr; // the application owns it
} // namespace

QString QtOwnTranslation(const char *context, const char *sourceText) {
  return qtTexts ? qtTexts->qtText(context, sourceText) : QString();
}

// Safe to repeat after each language change: the two translators are created once and later calls
// take them out and put them back. Without an application object it does nothing, and a later call
// can still do the work.
void InstallQtTextTranslator() {
  static QtTextTranslator *translator = nullptr;
  if (!QCoreApplication::instance()) {
    return;
  }
  // Qt's own translation of its widgets first; the program's texts above it
  // (the last installed is asked first).
  if (!qtTexts) {
    qtTexts = new QtWidgetTranslations(QCoreApplication::instance());
  } else {
    // Taken out before loading, so that a language without a Qt file leaves it uninstalled, and so
    // that installing it again does not list it twice.
    QCoreApplication::removeTranslator(qtTexts);
  }
  if (qtTexts->loadLanguage(LanguageManager.LanguageCode)) {
    QCoreApplication::installTranslator(qtTexts);
  }
  if (!translator) {
    translator = new QtTextTranslator(QCoreApplication::instance());
  } else {
    // Removed and installed again even though the object is the same: this puts it back above Qt's
    // translator, which may just have been installed on top of it.
    QCoreApplication::removeTranslator(translator);
  }
  // Installing sends every widget a LanguageChange event.
  QCoreApplication::installTranslator(translator);
}
