#pragma once

#include <QIcon>

// The PAR2 list's images, by the index the rows ask for: 14 to 19 the
// states of a PAR2 set (15 + status), 46 to 48 those of an SFV set
// (47 + status), 25 and 27 to 29 the extraction states. Drawn once in code.
QIcon Par2Image(int index);
// The same image drawn grey, for a set row that waits for its removal.
QIcon Par2GreyImage(int index);
