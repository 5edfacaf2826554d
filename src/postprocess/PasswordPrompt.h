#pragma once

#include <QString>

// The text of the question for a protected collection's password: the
// translated hov_pw_protected_nopass with the collection's name (long words
// shortened), its CR LF line ends as plain line breaks.
QString PasswordPromptText(const QString &CollectionName);

// The question's title: the translated str_warning_dialog_caption.
QString PasswordPromptTitle();
