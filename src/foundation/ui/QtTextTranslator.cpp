#include "foundation/ui/QtTextTranslator.h"

#include "foundation/LangConsts.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Qt's source texts (with their accelerators) and the string that replaces
// them, for the contexts of its edit menus and standard buttons.
const QHash<QByteArray, LangConst> &textTable() {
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
  };
  return table;
}

bool knownContext(const char *context) {
  static const QByteArrayList contexts{"QLineEdit",   "QWidgetTextControl", "QPlatformTheme",
                                       "QMessageBox", "QDialogButtonBox",   "QInputDialog"};
  return context && contexts.contains(QByteArray(context));
}

} // namespace

QString QtTextTranslator::translate(const char *context, const char *sourceText, const char *,
                                    int) const {
  if (!knownContext(context) || !sourceText) {
    return {};
  }
  const auto it = textTable().constFind(QByteArray(sourceText));
  return it == textTable().cend() ? QString() : LangText(*it);
}

void InstallQtTextTranslator() {
  static QtTextTranslator *translator = nullptr;
  if (!QCoreApplication::instance()) {
    return;
  }
  if (!translator) {
    translator = new QtTextTranslator(QCoreApplication::instance());
  } else {
    QCoreApplication::removeTranslator(translator);
  }
  // Installing sends every widget a LanguageChange event.
  QCoreApplication::installTranslator(translator);
}
