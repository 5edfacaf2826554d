#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// Fills the holes of a translatable text. The texts come from language files
// that anyone may edit, so the pattern is never handed to printf: "%s", "%d"
// and "%u" take the next argument as text, "%%" gives one "%", and every other
// "%" stays as it is. A hole with no argument left becomes empty and arguments
// without a hole are dropped, so no pattern can read past the arguments.
QString FormatText(const QString &pattern, const QStringList &args);
QString FormatText(const QString &pattern, std::initializer_list<QString> args);
