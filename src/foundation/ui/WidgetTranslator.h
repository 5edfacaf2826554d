#pragma once

#include "foundation/LanguageManager.h"

#include <QStringList>

// Applies language-file window entries to Qt widgets and actions. Only texts
// and a few layout values can be set, whatever a language file asks for:
//   Caption        button, label, action, menu, group box or tool bar text; a
//                  tab page's tab text; a window's title
//   Hint           tool tip;  TextHint  placeholder text
//   Text           text of buttons, labels, line edits, actions, plain texts
//   Items.TEXT / Items.COMMATEXT / Items.DELIMITEDTEXT
//                  the items of a combo box or list (Lines. for text edits)
//   Header.Columns[n].Text (or Columns[n].Text), Columns[n].Hint
//                  a column title of a tree or table
//   Font.Name, Font.Size
//   ShortCut       an action's or button's key combination, e.g. "Ctrl+F"
//   Left, Top, Width, Height   decimal pixels
//   any other name: a Qt property of text type with that name
class WidgetTranslator final : public TPropertyTranslator {
public:
  QString apply(QObject *component, const QStringList &path, const QString &property,
                const QString &value, bool typed) override;

  // The lines of a string-list value: "TEXT" splits at line breaks,
  // "COMMATEXT" and "DELIMITEDTEXT" at commas and blanks outside double
  // quotes (a doubled quote inside quotes is one quote).
  static QStringList SplitList(const QString &kind, const QString &value);
};

// Installs the widget translator into the global LanguageManager (once).
void InstallWidgetTranslator();
