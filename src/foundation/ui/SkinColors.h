#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// One look of a progress cell (see DrawProgressCell).
struct TBarStyle {
  QColor Frame;
  QColor Back;
  QColor GradientStart;
  QColor GradientEnd;
  QColor Edge;
  QColor Text;
  QColor BarText;
  bool TopToBottom = true;
  bool ShowEdge = true;
};

// The colours the main window's lists draw their rows with. They belong to no
// skin: the shell refills the table on every skin change, from one set for
// light skins and one for the known dark skins. Readers only read it. Main
// thread only; every slot is black until the first fill.
struct TSkinColors {
  QColor SelectionRect;
  QColor FocusedSelection;
  QColor UnfocusedSelectionBorder;
  QColor UnfocusedSelection;
  QColor QueuePlayText;
  QColor QueueDownloadedBeforeText, QueueDownloadedBeforeBack;
  QColor QueueFileText, QueueFileBack;
  QColor QueueIncompleteText, QueueIncompleteBack;
  QColor Par2State3Text, Par2State3Back;
  QColor Par2State2Text, Par2State2Back;
  QColor Par2State1Text, Par2State1Back;
  QColor SearchPostText, SearchPostBack;
  QColor SearchIncompletePostText, SearchIncompletePostBack;
  QColor SearchCollectionText, SearchCollectionBack;
  QColor SearchIncompleteCollectionText, SearchIncompleteCollectionBack;
  QColor XPATText, XPATBack;
  QColor XPATIncompleteText, XPATIncompleteBack;
  QColor XPATDownloadedBeforeText, XPATDownloadedBeforeBack;
  QColor XPATInQueueText, XPATInQueueBack;
  QColor RSSAcceptedText, RSSAcceptedBack;
  QColor RSSDeniedText, RSSDeniedBack;
  QColor RSSByHandText, RSSByHandBack;
  QColor LogInfoText;
  QColor LogErrorText;

  TBarStyle BarRunning;
  TBarStyle BarIdle;
  TBarStyle BarDecoding;
  TBarStyle BarConnection;
  TBarStyle BarConnectionOff;
  TBarStyle BarPar2;

  // Window colours of the current skin, for readers that need them.
  QColor WindowColor = Qt::white;
  QColor WindowTextColor = Qt::black;
  QColor ButtonShadowColor = Qt::gray;
};

extern TSkinColors SkinColors;

// A colour written as a Windows value 0x00BBGGRR.
QColor WinColor(quint32 bgr);

// The skins whose rows take the dark set (compared in lower case).
const QStringList &DarkSkinNames();
bool IsDarkSkin(const QString &skinName);

// Fills `colors` for the named skin: the fixed bar styles, the row and
// selection slots from the light or the dark set (`window` where the dark
// set uses the skin's window colour) and the log colours.
void FillSkinColors(TSkinColors &colors, const QString &skinName, const QColor &window,
                    const QColor &windowText, const QColor &buttonShadow);
