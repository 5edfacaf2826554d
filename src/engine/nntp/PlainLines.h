#pragma once

// The end of the run of whole body lines from Begin that a multi-line reply
// passes on unchanged: each ends in CR LF and begins with no dot (a dot
// begins the terminator or a stuffed line, a bare LF needs its CR). Begin
// when the first line is not such a line or not whole yet.
const char *PlainLinesEnd(const char *Begin, const char *End);
