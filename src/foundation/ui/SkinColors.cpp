/*
 * Holds the shared colour table and refills it for a skin. FillSkinColors writes every slot, so
 * nothing of the previous skin remains; a slot added to the table needs a line there too. The
 * skin's name decides just between the light and the dark set, while the window colours come from
 * the caller. Colours are written as Windows values and go through WinColor.
 */
#include "foundation/ui/SkinColors.h"

// Shared by its readers without a lock, and refilled in place.
TSkinColors SkinColors;

// Red is in the lowest byte, the reverse of the usual web notation: 0xFFC793 gives red 147, green
// 199, blue 255, a light blue. The top byte is ignored.
QColor WinColor(quint32 bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The names must be in lower case, since IsDarkSkin lowers the name it is given before comparing.
const QStringList &DarkSkinNames() {
  static const QStringList names{QStringLiteral("imetal_dark"), QStringLiteral("superiority"),
                                 QStringLiteral("smartstyle"), QStringLiteral("smartstyle_blue")};
  return names;
}

// The whole name must match; an empty or unknown name counts as light.
bool IsDarkSkin(const QString &skinName) {
  return DarkSkinNames().contains(skinName.toLower());
}

namespace {

// The values are placed by position, so their order must stay that of the fields of TBarStyle.
TBarStyle bar(quint32 frame, quint32 back, quint32 start, quint32 end, quint32 edge, quint32 text,
              quint32 barText, bool topToBottom, bool showEdge) {
  return TBarStyle{WinColor(frame),   WinColor(back), WinColor(start),
                   WinColor(end),     WinColor(edge), WinColor(text),
                   WinColor(barText), topToBottom,    showEdge};
}

} // namespace

void FillSkinColors(TSkinColors &c, const QString &skinName, const QColor &window,
                    const QColor &windowText, const QColor &buttonShadow) {
  // The bar styles are the same for light and dark skins. A text colour of 0 is black.
  c.BarRunning = bar(0x000000, 0xC6C6C6, 0xFFD2B5, 0xBC9C85, 0xA58A75, 0, 0, true, true);
  c.BarIdle = bar(0x8F8F8F, 0xE6E6E6, 0xFDE9DD, 0xE2D4CA, 0xD7CCC2, 0x8F8F8F, 0x8F8F8F, true, true);
  c.BarDecoding = bar(0x000000, 0xC6C6C6, 0xFFADE3, 0xFF7FD6, 0xFF7FD6, 0, 0, true, true);
  // With the end line switched off, the edge colour given here is not drawn.
  c.BarConnection = bar(0x000000, 0xC6C6C6, 0xFFD2B5, 0xBC9C85, 0xA58A75, 0, 0, false, false);
  c.BarConnectionOff =
      bar(0x8F8F8F, 0xE6E6E6, 0xFDE9DD, 0xE2D4CA, 0xD7CCC2, 0x8F8F8F, 0x8F8F8F, false, false);
  c.BarPar2 = bar(0x000000, 0xC6C6C6, 0xFFD2B5, 0xBC9C85, 0xA58A75, 0, 0, true, true);

  c.WindowColor = window;
  c.WindowTextColor = windowText;
  c.ButtonShadowColor = buttonShadow;

  const bool dark = IsDarkSkin(skinName);
  // A state pair: light skins show black text on the pale colour, dark skins
  // the pale colour as text on the window colour.
  auto pair = [&](QColor &text, QColor &back, quint32 lightBack, quint32 darkText) {
    if (dark) {
      text = WinColor(darkText);
      back = window;
    } else {
      text = WinColor(0x000000);
      back = WinColor(lightBack);
    }
  };
  c.SelectionRect = WinColor(dark ? 0x707070 : 0xFFC793);
  c.FocusedSelection = WinColor(dark ? 0x707070 : 0xFFC793);
  c.UnfocusedSelectionBorder = WinColor(dark ? 0x8B8B8B : 0xFFE2C6);
  c.UnfocusedSelection = WinColor(dark ? 0x8B8B8B : 0xFFE2C6);
  c.QueuePlayText = WinColor(0xFF0000);
  // For example, 0xE0E0FF is a pale red: a light skin puts black text on it, a dark skin writes in
  // it on the window colour. The two values differ where the dark set needs another shade, as for
  // collections.
  pair(c.QueueDownloadedBeforeText, c.QueueDownloadedBeforeBack, 0xFFF0E0, 0xFFF0E0);
  pair(c.QueueFileText, c.QueueFileBack, 0xC7FFC7, 0xC7FFC7);
  pair(c.QueueIncompleteText, c.QueueIncompleteBack, 0xE0E0FF, 0xE0E0FF);
  pair(c.Par2State3Text, c.Par2State3Back, 0xE8E8E8, 0xE8E8E8);
  pair(c.Par2State2Text, c.Par2State2Back, 0xC7FFC7, 0xC7FFC7);
  pair(c.Par2State1Text, c.Par2State1Back, 0xE0E0FF, 0xE0E0FF);
  pair(c.SearchPostText, c.SearchPostBack, 0xC7FFC7, 0xC7FFC7);
  pair(c.SearchIncompletePostText, c.SearchIncompletePostBack, 0xE0E0FF, 0xE0E0FF);
  pair(c.SearchCollectionText, c.SearchCollectionBack, 0xB7FFB7, 0x84B584);
  pair(c.SearchIncompleteCollectionText, c.SearchIncompleteCollectionBack, 0xD0D0FF, 0x9E9EC1);
  pair(c.XPATText, c.XPATBack, 0xC7FFC7, 0xC7FFC7);
  pair(c.XPATIncompleteText, c.XPATIncompleteBack, 0xE0E0FF, 0xE0E0FF);
  pair(c.XPATDownloadedBeforeText, c.XPATDownloadedBeforeBack, 0xFFF0E0, 0xFFF0E0);
  pair(c.XPATInQueueText, c.XPATInQueueBack, 0xFDFDFD, 0xFDFDFD);
  pair(c.RSSAcceptedText, c.RSSAcceptedBack, 0xC7FFC7, 0xC7FFC7);
  pair(c.RSSDeniedText, c.RSSDeniedBack, 0xD0D0FF, 0xE0E0FF);
  pair(c.RSSByHandText, c.RSSByHandBack, 0xFFF0E0, 0xFFF0E0);
  c.LogInfoText = WinColor(0xFF935E);
  c.LogErrorText = WinColor(0x4C4FFF);
}
