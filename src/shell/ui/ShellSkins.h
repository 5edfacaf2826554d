#pragma once

#include <QIcon>
#include <QPalette>
#include <QString>

class QWidget;

// The palette of one of the built-in skins ("LightBusiness", "Win7",
// "Superiority"); any other name gives the light one.
QPalette ShellSkinPalette(const QString &skinName);

// Whether a palette is a dark skin's (a dark window colour).
bool IsDarkPalette(const QPalette &skin);

// The icon as it reads on the skin: the desktop's symbolic icons are drawn in
// a dark grey, which vanishes on a dark skin, so there their grey pixels
// are turned light (coloured pixels stay). On a light skin the icon itself.
QIcon SkinIconVariant(const QIcon &icon, const QPalette &skin);

// Gives the icons of the window's actions (toolbars and menus), tabs and file
// lists' folders the variant for the skin, and on a dark skin its menus the skin's colours, so
// the light icons stand on a dark menu too. Icons set later by the program
// get their variant as they are set; a light skin brings the originals back.
void ApplySkinIcons(QWidget *window, const QPalette &skin);
