#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The tray icon's pictures, 16 x 16, for the icon lists "GreenZ16" (idle),
// "OrangeZ16" (repairing) and "PurpleZ16" (extracting). Index 0 is the plain
// icon, 1 the icon with an empty level bar at the right edge, 2 to 17 the bar
// filled from the bottom, one pixel more each. Drawn in code.
QImage TrayIconPicture(const QString &list, int index);
QIcon TrayIconImage(const QString &list, int index);
