/*
 * Gives the global settings record its one definition, with default field values.
 */
#include "foundation/Options.h"

TOptions Options;
