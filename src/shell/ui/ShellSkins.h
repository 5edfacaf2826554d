#pragma once

#include <QPalette>
#include <QString>

// The palette of one of the built-in skins ("LightBusiness", "Win7",
// "Superiority"); any other name gives the light one.
QPalette ShellSkinPalette(const QString &skinName);
