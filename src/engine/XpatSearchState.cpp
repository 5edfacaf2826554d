/*
 * Defines one global integer, zero at start-up, that other units can link to.
 */
#include "engine/XpatSearchState.h"

int XPATMatchTotal = 0;
