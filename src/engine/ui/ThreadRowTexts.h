#pragma once

#include <QString>

// The download workers write their rows' action and description texts in
// English (they run off the main thread, where no language is at hand, and
// the log and the tests read them so). The connection list shows them in the
// loaded language: each known form, with its numbers and names kept, is put
// in the words of the language file; any other text (a server's own answer)
// is shown as it came. Main thread only.
QString ThreadActionText(const QString &english);
QString ThreadDescriptionText(const QString &english);
// A row's speed, which the worker writes in kB/s with a full stop ("12.5"),
// in the language's speed text with the user's decimal separator, as the
// status bar shows speeds.
QString ThreadSpeedText(const QString &speed);
