#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A message box that does not hold up its caller: shown without a nested
// event loop and without blocking the owner, gone (deleted) once closed.
// The caption defaults to the program's title and version. Returns the box
// (owned by the owner until it closes) for callers that follow it.
QMessageBox *ShowErrorBox(QWidget *owner, const QString &text, const QString &caption = QString(),
                          QMessageBox::Icon icon = QMessageBox::Critical);
