/*
 * Produces the list of skins to choose from. BuiltInSkins() gives the starting entries, and
 * LoadSkinFiles() then merges a folder's files into that list through readSkinFile(), so the
 * built-in ones must be in the list first for a file to replace them.
 */
#include "shell/ui/SkinFiles.h"

#include "foundation/IniFile.h"
#include "shell/ui/ShellSkins.h"

#include <QDir>
#include <QFileInfo>

QList<SkinEntry> BuiltInSkins() {
  QList<SkinEntry> skins;
  for (const char *name : {"LightBusiness", "Win7", "Superiority"}) {
    const QString n = QString::fromLatin1(name);
    skins.append({n, ShellSkinPalette(n)});
  }
  return skins;
}

namespace {

QPalette readSkinFile(const QString &path) {
  IniFile ini;
  ini.load(path);
  // Starting from a complete palette means a file may set just a few colours.
  QPalette palette = ShellSkinPalette(QStringLiteral("LightBusiness"));
  const QString section = QStringLiteral("Skin");
  const std::pair<const char *, QPalette::ColorRole> roles[] = {
      {"Window", QPalette::Window}, {"WindowText", QPalette::WindowText},
      {"Base", QPalette::Base},     {"Text", QPalette::Text},
      {"Button", QPalette::Button}, {"ButtonText", QPalette::ButtonText},
      {"Dark", QPalette::Dark}};
  for (const auto &[key, role] : roles) {
    // A missing key reads as an empty string, which gives an invalid colour and is skipped below.
    // QColor also accepts colour names such as "red".
    const QColor colour(ini.readString(section, QString::fromLatin1(key), QString()).trimmed());
    if (colour.isValid()) {
      palette.setColor(QPalette::All, role, colour);
    }
  }
  return palette;
}

} // namespace

void LoadSkinFiles(QList<SkinEntry> &skins, const QString &Folder) {
  // The name order also settles duplicates: of two files whose names differ only in case, the
  // later one stays.
  const QFileInfoList files = QDir(Folder).entryInfoList(
      {QStringLiteral("*.skn")}, QDir::Files | QDir::Hidden | QDir::System | QDir::Readable,
      QDir::Name);
  for (const QFileInfo &file : files) {
    // Named after the file name without its last four characters (".skn").
    const SkinEntry entry{file.fileName().left(file.fileName().size() - 4),
                          readSkinFile(file.absoluteFilePath())};
    bool replaced = false;
    for (SkinEntry &older : skins) {
      if (older.Name.compare(entry.Name, Qt::CaseInsensitive) == 0) {
        // Replaces the whole entry, name included: "win7.skn" takes the place of "Win7" at index 1
        // and is listed as "win7", while the other skins keep their indexes.
        older = entry;
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      skins.append(entry);
    }
  }
}
