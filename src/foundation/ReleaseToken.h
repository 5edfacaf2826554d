#pragma once

#include <QString>

// The first token shaped like a release name ("Some.Show.S01E02-GRP": word
// characters, dots, dashes and parentheses ending in "-" and a word), without
// the blank, bracket or quote around it; empty when there is none. Feed
// titles and article subjects are read alike.
QString releaseToken(const QString &text);
