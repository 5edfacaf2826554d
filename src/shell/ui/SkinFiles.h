#pragma once

#include <QList>
#include <QPalette>
#include <QString>

// One skin of the skin list: its name and the colours it gives the windows.
struct SkinEntry {
  QString Name;
  QPalette Palette;
};

// The built-in skins ("LightBusiness", "Win7", "Superiority").
QList<SkinEntry> BuiltInSkins();

// Adds the skin files "*.skn" of Folder (hidden ones too), in name order, to
// the list, each named after its file name without the extension. A file
// whose name equals that of a skin already listed (letter case aside)
// replaces the first such skin at its place; any other is appended. A skin
// file is an INI text with the colours of section [Skin] as "#rrggbb":
// Window, WindowText, Base, Text, Button, ButtonText, Dark; a colour it lacks
// or cannot be read is that of the light built-in skin. A missing folder adds
// nothing.
void LoadSkinFiles(QList<SkinEntry> &skins, const QString &Folder);
