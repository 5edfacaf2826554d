/*
 * Holds the single definition of the shared match count, starting at 0.
 */
#include "engine/nntp/XpatSearchState.h"

int XPATMatchTotal = 0;
