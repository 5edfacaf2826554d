#pragma once

// The two languages' own words, and every text a person sees in a window,
// for the tests that find lines of the other language on the screen.
#include "engine/ui/DownTree.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include <set>

namespace lexicon {

// Words only one of the two languages has (compared in lower case); any
// word with an umlaut or sharp s counts as German too.
inline const std::set<QString> &englishOnly() {
  static const std::set<QString> words{
      "the",       "and",     "with",     "from",       "this",       "that",     "not",
      "is",        "are",     "show",     "hide",       "delete",     "open",     "save",
      "cancel",    "close",   "yes",      "error",      "warning",    "again",    "message",
      "file",      "files",   "folder",   "complete",   "repairing",  "unraring", "decoding",
      "select",    "enter",   "settings", "queue",      "search",     "please",   "you",
      "your",      "minutes", "disable",  "enable",     "clear",      "remove",   "add",
      "new",       "none",    "del",      "collection", "downloaded", "queued",   "paused",
      "connected", "idle",    "number",   "whole",      "example"};
  return words;
}

inline const std::set<QString> &germanOnly() {
  static const std::set<QString> words{
      "und",           "der",           "das",     "nicht",    "mit",       "von",
      "ist",           "wird",          "wurde",   "datei",    "dateien",   "ordner",
      "fehler",        "warnung",       "ja",      "nein",     "abbrechen", "speichern",
      "einstellungen", "abgeschlossen", "meldung", "anzeigen", "wieder",    "sammlung",
      "verlauf",       "beenden",       "bitte",   "sie",      "entf",      "minuten",
      "keine",         "eine",          "einen",   "zum",      "beispiel",  "pausiert",
      "verbunden",     "untätig",       "oder"};
  return words;
}

// The words of the other language in a text.
inline QStringList foreignWords(const QString &text, bool german) {
  // A news server's reply ("430 No article with that message-id") is shown
  // in the connection list as the server wrote it, in its own language.
  static const QRegularExpression serverReply(QStringLiteral("^\\s*[1-5][0-9][0-9] "));
  if (serverReply.match(text).hasMatch()) {
    return {};
  }
  static const QRegularExpression word(QStringLiteral("\\p{L}+"));
  static const QRegularExpression addressOrTag(QStringLiteral("https?://\\S+|<[^>]*>"));
  QStringList found;
  for (auto it = word.globalMatch(QString(text).remove(addressOrTag)); it.hasNext();) {
    const QString captured = it.next().captured();
    if (captured == QLatin1String("ENTER") || captured == QLatin1String("SHIFT")) {
      continue; // keys' names, written so in both languages' hints
    }
    const QString w = captured.toLower();
    const bool isGerman = germanOnly().count(w) > 0 || w.contains(QRegularExpression("[äöüß]"));
    const bool isEnglish = englishOnly().count(w) > 0;
    if (german ? isEnglish : isGerman) {
      found << w;
    }
  }
  return found;
}

// Every text a person sees in a window: titles, labels, buttons, group
// boxes, tabs, actions (menus), fields, combo items, tool tips, the
// headers of item views and, for the queue, the PAR2 list and the
// connection list, their cells. The log's own view
// shows log lines (English) and is left to the log check.
inline void collectTexts(QWidget *root, const QString &where, QStringList &out) {
  const auto add = [&out, &where](QObject *from, const QString &text) {
    if (!text.trimmed().isEmpty()) {
      out << where + " / " + from->objectName() + " [" + from->metaObject()->className() +
                 "]: " + text;
    }
  };
  QList<QWidget *> widgets = root->findChildren<QWidget *>();
  widgets.prepend(root);
  for (QWidget *w : widgets) {
    bool inLog = false;
    for (QWidget *p = w; p; p = p->parentWidget()) {
      inLog = inLog || p->objectName() == QLatin1String("log_tabsheet");
    }
    if (inLog) {
      continue;
    }
    if (w->isWindow()) {
      add(w, w->windowTitle());
    }
    add(w, w->toolTip());
    if (auto *label = qobject_cast<QLabel *>(w)) {
      add(w, label->text());
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
      add(w, button->text());
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
      add(w, group->title());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      add(w, edit->placeholderText());
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
      for (int i = 0; i < combo->count(); ++i) {
        add(w, combo->itemText(i));
      }
    } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        add(w, tabs->tabText(i));
        add(w, tabs->tabToolTip(i));
      }
    } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
      QAbstractItemModel *model = view->model();
      for (int c = 0; c < model->columnCount(); ++c) {
        add(w, model->headerData(c, Qt::Horizontal).toString());
      }
      const bool cellsShown = qobject_cast<DownTree *>(w) != nullptr ||
                              w->objectName() == QLatin1String("par2tree") ||
                              w->objectName() == QLatin1String("threadtree");
      for (int r = 0; cellsShown && r < model->rowCount(); ++r) {
        for (int c = 1; c < model->columnCount(); ++c) { // column 0: the names
          add(w, model->index(r, c).data().toString());
        }
      }
    }
    for (QAction *a : w->actions()) {
      add(a, a->text());
      add(a, a->toolTip() == QString(a->text()).remove('&') ? QString() : a->toolTip());
      add(a, a->shortcut().toString(QKeySequence::NativeText));
    }
  }
}

} // namespace lexicon
