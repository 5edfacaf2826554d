#pragma once

#include <QString>

// Decodes the character entities of a piece of raw page text: the named ones
// pages use ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and the
// Latin-1 letters) and numeric ones ("&#233;", "&#xE9;"). An unknown or
// broken entity stays as it stands.
QString DecodeHtmlEntities(const QString &text);
