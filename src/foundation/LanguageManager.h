#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

class QObject;
class TPropertyTranslator;

// Finds the language files of a language code, reads them into lookup tables,
// returns translated strings by name and applies translated property values to
// a window and its components by their object names.
//
// Files are named "<any>.<code>.zdk" (base files) or "<any>.<code>.lngu" (user
// overrides, which replace keys of the base files) and lie in the folder
// "lang" beside the program, or in the program's folder when "lang" does not
// exist. The product section [Zendrik] holds "languagename" and the sizes of
// the main toolbar's buttons and the status-bar panels; [constants] the named
// strings; [messages] pairs of lines; every other section the entries of one
// window class, "component.path.Property=value". Values take "\n" as a line
// break (CR LF) and "\t" as a tab. Main thread only.
class TLanguageManager {
public:
  static constexpr int PanelCount = 8;
  static constexpr const char *ProductSection = "Zendrik";

  TLanguageManager();
  ~TLanguageManager();
  TLanguageManager(const TLanguageManager &) = delete;
  TLanguageManager &operator=(const TLanguageManager &) = delete;

  // The folder that holds the program; its "lang" folder (or the folder
  // itself when there is none) is scanned. By default the program's folder.
  void setProgramFolder(const QString &folder) { m_programFolder = folder; }
  // The folder that is scanned now.
  QString LanguageFolder() const;

  // One line per language found: its code, "=" and its display name.
  bool GetLanguageList(QStringList &List);
  // Loads all files of one code, replacing what was loaded before. An empty
  // code does nothing. No file of the code: LanguageCode becomes empty and
  // ErrorText "Language not found". A damaged file loads what it can; its
  // errors are collected in ErrorText and the language counts as loaded.
  void LoadLanguage(const QString &Code);
  // Reads one file into the tables (override mode for ".lngu"). False with the
  // reasons in Error when the file could not be read or held damaged lines;
  // every readable entry is kept all the same.
  bool LoadLanguageFile(const QString &FileName, QString &LanguageName, QString &Error);
  // The translation of Name from the constants, else from the window entries
  // (by their full key), else Default with its escapes expanded.
  QString GetString(const QString &Name, const QString &Default) const;
  // Applies the window's section to the window (see TPropertyTranslator).
  // True when no entry failed; failures are listed in ErrorText.
  bool TranslateForm(QObject *Form);
  void ClearStrings(bool Constants, bool Properties, bool Messages);

  static void ExpandEscapes(QString &Text);
  static void ScanLanguageFiles(const QString &Folder, QStringList &BaseFiles,
                                QStringList &OverrideFiles, const QString &Code);
  // The window section of a window: its "languageSection" property when set,
  // otherwise its class name.
  static QString SectionOf(const QObject *Form);

  // How entries reach the components. The widgets library installs one that
  // knows captions, items, columns and shortcuts; without one, plain Qt
  // properties of text type are set. Not owned.
  void setPropertyTranslator(TPropertyTranslator *translator) { m_translator = translator; }

  // Upper-cased key to text.
  QMap<QString, QString> Constants;
  QMap<QString, QString> Properties; // "SECTION.COMPONENT.PATH.PROPERTY"
  std::vector<std::pair<QString, QString>> Messages;
  QString LanguageCode;
  QString LanguageName;
  QString ErrorText;
  int ToolbarButtonHeight = 55;
  int ToolbarButtonWidth = 55;
  std::array<int, PanelCount> StatusPanelWidths = DefaultPanelWidths();
  bool TypedMode = false;

  static std::array<int, PanelCount> DefaultPanelWidths() {
    return {60, 90, 124, 100, 100, 100, 100, 100};
  }

private:
  QString m_programFolder;
  TPropertyTranslator *m_translator = nullptr;
};

// Sets one window entry. The first part of the path has already been found
// (the window itself for "self"); Path holds the remaining parts before the
// property, each possibly ending in "[n]".
class TPropertyTranslator {
public:
  virtual ~TPropertyTranslator() = default;
  // Empty on success, else the reason the entry could not be applied.
  virtual QString apply(QObject *component, const QStringList &path, const QString &property,
                        const QString &value, bool typed) = 0;

  // Writes Value into the component's writable string property of that name
  // (compared case-insensitively); empty on success, else the reason.
  static QString SetStringProperty(QObject *component, const QString &property,
                                   const QString &value);
};

// The one instance for the life of the process.
extern TLanguageManager LanguageManager;
