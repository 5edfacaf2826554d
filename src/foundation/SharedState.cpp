/*
 * Defines the list of entered collection names, empty at program start.
 */
#include "foundation/SharedState.h"

QStringList AddToQueueHistory;
