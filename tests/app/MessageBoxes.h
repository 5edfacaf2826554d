#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

// The message boxes the program shows now.
inline QList<QMessageBox *> shownMessageBoxes() {
  QList<QMessageBox *> boxes;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *box = qobject_cast<QMessageBox *>(w); box != nullptr && box->isVisible()) {
      boxes << box;
    }
  }
  return boxes;
}

// The texts of the message boxes shown now.
inline QStringList shownMessageBoxTexts() {
  QStringList texts;
  for (const QMessageBox *box : shownMessageBoxes()) {
    texts << box->text();
  }
  return texts;
}

// Answers every shown message box with Ok.
inline void closeMessageBoxes() {
  for (QMessageBox *box : shownMessageBoxes()) {
    box->done(QMessageBox::Ok);
  }
}
