#pragma once

#include <QString>

// The options dialog's checks of typed values before anything is stored. Each
// returns an empty text when the value is good, otherwise the message to show,
// which names the field by its label.

// A whole number from min to max (an empty field is not a number).
QString CheckNumber(const QString &label, const QString &text, qint64 min, qint64 max,
                    qint64 &value);
// A TCP port from 1 to 65535; an empty field passes unless the port is needed.
QString CheckPort(const QString &label, const QString &text, bool needed);
// A folder that exists or can be created (it is created); empty passes.
QString CheckFolder(const QString &label, const QString &path);
