#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A message box that does not hold up its caller: shown without a nested
// event loop and without blocking the owner, gone (deleted) once closed.
// The caption defaults to the translated caption of its kind (Error,
// Warning, Information, Confirm: MessageBoxCaption). Returns the box
// (owned by the owner until it closes) for callers that follow it.
QString MessageBoxCaption(QMessageBox::Icon icon);
QMessageBox *ShowErrorBox(QWidget *owner, const QString &text, const QString &caption = QString(),
                          QMessageBox::Icon icon = QMessageBox::Critical);
