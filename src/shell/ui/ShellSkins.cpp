/*
 * Builds the palettes of the built-in skins from six colours each. ShellSkinPalette() picks the
 * colours by skin name, and make() spreads them over the palette's roles and derives the remaining
 * shades.
 */
#include "shell/ui/ShellSkins.h"

#include "foundation/ui/SkinColors.h"

namespace {

QPalette make(QColor window, QColor text, QColor base, QColor button, QColor buttonText,
              QColor dark) {
  QPalette p;
  // Without a group, setColor writes the active, inactive and disabled groups alike, so the
  // Disabled colours below must come after these calls or they would be overwritten.
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  // Dividing the brightness by 1.05 turns a white base (255) into about 243.
  p.setColor(QPalette::AlternateBase, base.darker(105));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, buttonText);
  p.setColor(QPalette::Dark, dark);
  // A fifth brighter than Dark: 160 becomes 192.
  p.setColor(QPalette::Mid, dark.lighter(120));
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Disabled, QPalette::Text, dark);
  p.setColor(QPalette::Disabled, QPalette::WindowText, dark);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, dark);
  // A disabled entry's text is drawn once, without the light copy beneath
  // it that a style etches in (on a dark skin a white double).
  p.setColor(QPalette::Disabled, QPalette::Light, window);
  return p;
}

} // namespace

QPalette ShellSkinPalette(const QString &skinName) {
  if (IsDarkSkin(skinName)) {
    return make(QColor(0x3A, 0x3A, 0x3A), QColor(0xE6, 0xE6, 0xE6), QColor(0x2A, 0x2A, 0x2A),
                QColor(0x48, 0x48, 0x48), QColor(0xF0, 0xF0, 0xF0), QColor(0x80, 0x80, 0x80));
  }
  // Letter case is ignored, so "win7" matches; a name that matches neither test falls through to
  // the light palette.
  if (skinName.compare(QLatin1String("Win7"), Qt::CaseInsensitive) == 0) {
    return make(QColor(0xE8, 0xEE, 0xF7), Qt::black, Qt::white, QColor(0xDC, 0xE6, 0xF4), Qt::black,
                QColor(0xA0, 0xA0, 0xA0));
  }
  return make(QColor(0xF0, 0xF0, 0xF0), Qt::black, Qt::white, QColor(0xE4, 0xE4, 0xE4), Qt::black,
              QColor(0xA0, 0xA0, 0xA0));
}
