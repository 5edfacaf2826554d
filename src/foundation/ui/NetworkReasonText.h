#pragma once

#include <QString>

// A reason the network layer gave (Qt's English text, as the log keeps it,
// such as "Host example.org not found") in the window's language: Qt's own
// translation of that text for the language, or, where Qt has none, the
// program's own words for it. Unchanged in English.
QString NetworkReasonForWindow(const QString &english);
