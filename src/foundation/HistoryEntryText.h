#pragma once

#include <QString>

// The download history keeps each entry as the log writes it, in English
// whatever the language: "name", or "name - incomplete: file (n of m parts
// missing), ...". The statistics window shows it in the loaded language, so
// an entry follows the window's language also after a change of language.

// "file (n of m parts missing)", in English.
QString IncompleteFileText(const QString &file, int missingParts, int parts);
// "name - incomplete: files", in English (files: IncompleteFileText's, joined
// by ", ").
QString IncompleteHistoryEntry(const QString &name, const QString &files);
// A kept entry in the loaded language's words; an entry of another form (a
// whole collection's name) as it stands.
QString ShownHistoryEntry(const QString &stored);
