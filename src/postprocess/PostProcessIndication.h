#pragma once

#include <QString>

// Main-thread flags of post-processing. Written only on the main thread.
extern bool Par2ThreadIdle;         // the thread has nothing to do
extern bool PausedByPostProcessing; // the thread holds the pause button down
extern bool PauseButtonWasDown;     // the button's state before that

// The tray icon, the application icon, the taskbar progress and the pause
// button as post-processing sees them; the shell supplies the real ones.
class IPostProcessDesktop {
public:
  enum class Progress { Hidden, Error, Paused };
  virtual ~IPostProcessDesktop() = default;
  virtual void SetTrayIconList(const QString &Name) = 0; // "OrangeZ16", "PurpleZ16", "GreenZ16"
  // The application icon: image 0 of that list, or the main window's own
  // icon when Name is empty.
  virtual void SetApplicationIcon(const QString &Name) = 0;
  virtual void SetTaskbarProgress(Progress State, int Position) = 0;
  virtual void SetOverlayIcon(int Index) = 0; // -1 none
  virtual void SetTaskbarProgressPosition(int Percent) = 0;
  virtual bool PauseButtonDown() const = 0;
  virtual void SetPauseButtonDown(bool Down) = 0;
  // A tray balloon; clicking it opens Folder (the window's BalloonFolder).
  virtual void ShowTrayBalloon(const QString &Title, const QString &Text,
                               const QString &Folder) = 0;
};

// The busy indication and the pause hold of repairs and extractions. Main
// thread only (the post-processing thread reaches it through synchronised
// calls).
class TPostProcessIndication {
public:
  explicit TPostProcessIndication(IPostProcessDesktop *Desktop) : m_desktop(Desktop) {}
  void ShowRepairing(bool TaskIconStays);
  void ShowUnraring(bool TaskIconStays);
  void ShowIdle();
  void PauseDownloads();
  void RestoreDownloads();
  void SetProgressPosition(int Percent);
  // The desktop's part of a set row's new unrar state: once a set is unrared
  // (state 3) into Destination and TrayBalloon is on, the balloon "Unrar
  // complete" with the collection's name, opening Destination (none when
  // Destination is empty: no RAR set was extracted).
  void ReportUnrarState(int State, bool TrayBalloon, const QString &CollectionName,
                        const QString &Destination);

private:
  IPostProcessDesktop *m_desktop;
};
