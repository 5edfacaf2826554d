#pragma once

#include <QString>

// The .nzb association of the current user, in the XDG way. A program
// installed with its desktop entry (P/bin/zendrik beside
// P/share/applications/org.zendrik.Zendrik.desktop, where the desktop finds
// it) makes that entry the default in the config home's mimeapps.list and
// writes no files of its own; the installed MIME package and the system's
// know the type. Run from its build folder or a copy, or with double-clicked
// NZBs queued paused (the "/p:" the installed entry does not pass), it
// writes its own: a MIME package for application/x-nzb (glob *.nzb) under
// the data home's mime/packages, a desktop entry that opens such files with
// this program under its applications, and the default. Plain file writes:
// no xdg-mime; update-mime-database refreshes the MIME cache when installed.
class NzbAssociation {
public:
  // dataHome, configHome: empty for $XDG_DATA_HOME / $XDG_CONFIG_HOME (or
  // ~/.local/share and ~/.config).
  explicit NzbAssociation(QString programPath, QString dataHome = {}, QString configHome = {});

  // Everything holds exactly what write() would write, and no file of ours
  // is left that it would not write.
  bool present(bool paused) const;
  bool write(bool paused, QString *error) const;
  // Removes our files and our default (the other entries of mimeapps.list
  // stay).
  bool remove(QString *error) const;

  // The installed desktop entry of the program at programPath when the
  // desktop finds it as the entry of that id; empty when there is none.
  static QString installedEntry(const QString &programPath);
  // The entry that opens .nzb files: the installed one's file name, or our
  // own when the installed one cannot (paused) or there is none.
  QString defaultEntry(bool paused) const;

  QString mimePackageFile() const;
  QString desktopFile() const;
  QString mimeAppsFile() const;
  // The desktop entry's text.
  QString desktopEntry(bool paused) const;

  static inline const QString DesktopFileName = QStringLiteral("zendrik-nzb.desktop");

private:
  bool ownFiles(bool paused) const { return defaultEntry(paused) == DesktopFileName; }
  bool removeFiles(QString *error) const;

  QString m_program;
  QString m_dataHome;
  QString m_configHome;
  QString m_installed; // the installed entry's path, or empty
};

// UpdateNZBAssociation: writes the association when wanted and missing or
// different, removes what is left of it when not wanted. False, with *error,
// when that failed (the caller switches the setting off and warns once).
bool UpdateNzbAssociation(const NzbAssociation &association, bool wanted, bool paused,
                          QString *error);
