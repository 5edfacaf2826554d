#pragma once

// The statistics windows the program shows. The window comes from the
// program's plugin, so the tests know it by its class name and read its
// controls by their object names.
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QPlainTextEdit>
#include <QWidget>

inline QList<QWidget *> shownStatsWindows() {
  QList<QWidget *> found;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (QLatin1String(w->metaObject()->className()) == QLatin1String("TStatsForm") &&
        !w->isHidden()) {
      found << w;
    }
  }
  return found;
}

// The history page's status ("No results", "Page 1 of 2", ...).
inline QString statsStatusText(const QWidget *form) {
  const auto *label = form->findChild<QLabel *>(QStringLiteral("dh_status_label"));
  return label ? label->text() : QStringLiteral("(no status label)");
}

// The Misc page's counters.
inline QString statsMiscText(const QWidget *form) {
  const auto *memo = form->findChild<QPlainTextEdit *>(QStringLiteral("misc_memo"));
  return memo ? memo->toPlainText() : QStringLiteral("(no misc page)");
}
