/*
 * Gives WizardChoices its storage; until something fills it, it holds the struct's defaults.
 */
#include "foundation/WizardChoices.h"

TWizardChoices WizardChoices;
