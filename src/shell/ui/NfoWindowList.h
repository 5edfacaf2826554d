#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TNFOform;
class QWidget;
struct TOptions;

// The open NFO viewers (`NFOWindowList`): any number at once, each a window
// of its own owned by the main window, that leaves the list when it closes;
// freed when the program shuts down.
class NfoWindowList : public QObject {
  Q_OBJECT
public:
  NfoWindowList(TOptions &settings, QWidget *owner);

  // Opens a viewer with this caption and text (step by step as the callers
  // of the viewer do it).
  TNFOform *open(const QString &caption, const QString &text, bool hideSave);
  // Opens a viewer for an NFO file on disk, read as code page 437. A file
  // that cannot be read, or is too large for an NFO, opens nothing: false
  // with the reason in *error (also logged).
  bool openFile(const QString &path, bool hideSave, QString *error = nullptr);

  QList<TNFOform *> windows() const;
  // Frees every viewer without storing its settings.
  void closeAll();
  // The folder the viewers' save dialog opens in.
  QString SaveFolder;
  // Where a viewer's translation errors are shown (the main window's box).
  std::function<void(const QString &errors)> ShowTranslationErrors;

private:
  TOptions &m_settings;
  QPointer<QWidget> m_owner;
  QList<QPointer<TNFOform>> m_windows;
};
