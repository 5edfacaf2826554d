#pragma once

// Code page 437, the DOS code page of NFO files and old archive names: the
// character of each byte (ASCII below 128, box drawing, accented and Greek
// letters above).
char16_t Cp437ToUnicode(unsigned char byte);
