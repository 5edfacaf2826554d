#pragma once

#include <QProxyStyle>

// The desktop's style with the check boxes and radio buttons framed so they
// show on a dark skin: the style draws an unticked box's frame a shade darker
// than the window, which on a dark skin vanishes into the dark field. The
// message boxes' icons are the skin's variants (the desktop's are dark grey).
class SkinStyle : public QProxyStyle {
public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                     const QWidget *widget = nullptr) const override;
};

// The skin for every window of the program, the dialogs and message boxes
// and the windows opened later (Setup, Statistics) too, not only the main
// window; and the style above, once.
void ApplySkinToApplication(const QPalette &skin);
// The desktop's own palette again (a main window that goes; tests).
void RestoreApplicationPalette();
