#pragma once

#include <QString>

// The .nzb association of the current user, in the XDG way: a MIME package
// for application/x-nzb (glob *.nzb) under the data home's mime/packages, a
// desktop entry that opens such files with this program (with "/p:" when a
// double-clicked NZB is queued paused) under its applications, and the
// default in the config home's mimeapps.list. Plain file writes: no
// xdg-mime; update-mime-database refreshes the MIME cache when installed.
class NzbAssociation {
public:
  // dataHome, configHome: empty for $XDG_DATA_HOME / $XDG_CONFIG_HOME (or
  // ~/.local/share and ~/.config).
  explicit NzbAssociation(QString programPath, QString dataHome = {}, QString configHome = {});

  // All three hold exactly what write() would write.
  bool present(bool paused) const;
  bool write(bool paused, QString *error) const;
  // Removes the three (the other entries of mimeapps.list stay).
  bool remove(QString *error) const;

  QString mimePackageFile() const;
  QString desktopFile() const;
  QString mimeAppsFile() const;
  // The desktop entry's text.
  QString desktopEntry(bool paused) const;

  static inline const QString DesktopFileName = QStringLiteral("zendrik-nzb.desktop");

private:
  QString m_program;
  QString m_dataHome;
  QString m_configHome;
};

// UpdateNZBAssociation: writes the association when wanted and missing or
// different, removes it when present and not wanted. False, with *error,
// when that failed (the caller switches the setting off and warns once).
bool UpdateNzbAssociation(const NzbAssociation &association, bool wanted, bool paused,
                          QString *error);
