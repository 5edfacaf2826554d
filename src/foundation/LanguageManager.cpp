/*
 * Turns the text of language files into translated strings and sets them on objects. A load
 * empties the tables, scans the folder for one code, then decodes, parses and merges file after
 * file, base files before overrides, because the order decides which of two equal keys survives.
 * Keys are upper-cased when stored, so lookups upper-case their names too and property names are
 * compared without case. Translating a form walks its section of the sorted property table, finds
 * components by object name and leaves the write to a translator. Loading, listing and translating
 * share ErrorText, so read it before the next such call.
 */
#include "foundation/LanguageManager.h"

#include "foundation/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QObject>
#include <QStringDecoder>

#include <algorithm>

// Constructed during static initialization, before main creates the application object. The
// constructor therefore looks up no folder; that waits until LanguageFolder is called.
TLanguageManager LanguageManager;

namespace {

// Limits the length of the error text: with 7 damaged lines, five are described and the message
// ends in "and 2 more".
constexpr int kMaxNotesPerFile = 5;

// Language files from older versions are Windows-1252; ours are UTF-8.
QString decodeLanguageText(const QByteArray &bytes) {
  // UTF-8 goes first because it can be told apart: a Windows-1252 "é" is the byte E9, which is
  // invalid UTF-8 when an ASCII letter follows. One such error sends the whole file to the other
  // decoder, not just the line.
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The conversion to QString is what runs the decoder, so hasError() has a meaning only after
  // this line.
  QString text = utf8(bytes);
  if (!utf8.hasError()) {
    return text;
  }
  QStringDecoder ansi("windows-1252");
  // Qt does not offer this codec in every build. Latin-1 can always be decoded and differs from it
  // only in the bytes 80 to 9F.
  return ansi.isValid() ? ansi(bytes) : QString::fromLatin1(bytes);
}

struct ProductKey {
  const char *key;
  int index; // 0..7 a panel width, -1 button height, -2 button width
};

// The names are matched against the entries in language files, so a changed spelling here stops
// matching files that use the present one. Indexes 0 to 7 select the slot in both
// StatusPanelWidths and DefaultPanelWidths; SBSpeedgraphWidth, for instance, has index 2 and so
// defaults to 124.
const ProductKey kProductKeys[] = {
    {"MainToolbarButtonsHeight", -1},
    {"MainToolbarButtonsWidth", -2},
    {"SBLimitWidth", 0},
    {"SBSpeedWidth", 1},
    {"SBSpeedgraphWidth", 2},
    {"SBQueueWidth", 3},
    {"SBETAWidth", 4},
    {"SBTransferedWidth", 5},
    {"SBFreeDownloadWidth", 6},
    {"SBFreeUnrarWidth", 7},
};

// One parsed language file: the entries of each section in file order, the
// raw lines of [messages], and the lines that could not be read.
struct ParsedFile {
  struct Entry {
    QString name;
    QString value;
    int line;
  };
  QMap<QString, std::vector<Entry>> sections; // upper-cased section name
  QStringList sectionOrder;                   // upper-cased, first appearance
  QStringList messageLines;
  QStringList notes;
  int skippedNotes = 0;

  void note(int line, const QString &what) {
    if (notes.size() < kMaxNotesPerFile) {
      // The line number is filled in first, so a "%1" inside the quoted file text is left as it
      // is.
      notes << QStringLiteral("line %1: %2").arg(line).arg(what);
    } else {
      ++skippedNotes;
    }
  }
};

// Never fails: a line it can't use becomes a note and parsing goes on. A section that appears
// twice keeps its first place in sectionOrder and collects the entries of both parts.
ParsedFile parseLanguageText(const QString &text) {
  ParsedFile file;
  const QStringList lines = text.split(QLatin1Char('\n'));
  QString section;
  bool inSection = false;
  for (int i = 0; i < lines.size(); ++i) {
    // Trimming also removes the CR that a CR LF file leaves after the split at LF.
    const QString line = lines.at(i).trimmed();
    const int number = i + 1;
    // Blank lines and ";" lines are dropped in [messages] too, so they don't disturb the pairing
    // of lines there.
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
      continue;
    }
    // This test runs before the [messages] branch, so a message line that starts with "[" and ends
    // with "]" opens a new section.
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      section = line.mid(1, line.size() - 2).toUpper();
      inSection = true;
      if (!file.sections.contains(section)) {
        file.sections.insert(section, {});
        file.sectionOrder << section;
      }
      continue;
    }
    if (!inSection) {
      file.note(number, QStringLiteral("text outside any section"));
      continue;
    }
    if (section == QLatin1String("MESSAGES")) {
      file.messageLines << line;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // -1 means there is no "=", 0 means the name is empty. Only the first "=" separates, so
    // "A=b=c" gives the name "A" and the value "b=c".
    if (eq <= 0) {
      file.note(number, QStringLiteral("not an entry: \"%1\"").arg(line.left(40)));
      continue;
    }
    file.sections[section].push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), number});
  }
  return file;
}

bool readFile(const QString &path, QString &text, QString &error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return false;
  }
  text = decodeLanguageText(file.readAll());
  // Drops the byte order mark, which would otherwise stick to the first line and keep "[" from
  // being its first character.
  text.remove(QChar(0xFEFF));
  return true;
}

// Section names are compared without regard to case; the product section
// has the program's name.
QString productSection() {
  return QString::fromLatin1(TLanguageManager::ProductSection).toUpper();
}

// Empty when the file can't be read or names no language; the caller treats both alike, so the
// read error is not passed on.
QString readLanguageName(const QString &path) {
  QString text, error;
  if (!readFile(path, text, error)) {
    return {};
  }
  const ParsedFile parsed = parseLanguageText(text);
  for (const auto &e : parsed.sections.value(productSection())) {
    if (e.name.compare(QLatin1String("languagename"), Qt::CaseInsensitive) == 0) {
      return e.value;
    }
  }
  return {};
}

// The code of a file name: its second extension, lower-cased.
QString codeOf(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype last = name.lastIndexOf(QLatin1Char('.'));
  // "app.de.zdk" has the stem "app.de" and gives "de"; "app.zdk" has no second dot and ".zdk" no
  // stem, so both give an empty code and the file is not listed or loaded.
  if (last <= 0) {
    return {};
  }
  const QString stem = name.left(last);
  const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : stem.mid(dot + 1).toLower();
}

// The index inside "[n]" at the end of a path part: -1 without brackets,
// -2 when the brackets hold no number of 0 or more.
int bracketIndex(const QString &part) {
  const qsizetype open = part.indexOf(QLatin1Char('['));
  if (open < 0) {
    return -1;
  }
  if (!part.endsWith(QLatin1Char(']'))) {
    return -2;
  }
  bool ok = false;
  // For "COLUMNS[12]" open is 7 and the size 11, so two characters from position 8 are read: 12.
  // "COLUMNS[]" and "COLUMNS[-1]" give -2.
  const int n = part.mid(open + 1, part.size() - open - 2).toInt(&ok);
  return ok && n >= 0 ? n : -2;
}

// The first object to claim a name keeps it. Direct children are entered before any recursion, so
// a child wins over deeper objects of the same name; among those, the subtree of an earlier child
// wins over that of a later one.
void collectNames(QObject *root, QMap<QString, QObject *> &names) {
  for (QObject *child : root->children()) {
    const QString name = child->objectName().toUpper();
    if (!name.isEmpty() && !names.contains(name)) {
      names.insert(name, child);
    }
  }
  for (QObject *child : root->children()) {
    collectNames(child, names);
  }
}

// Without the widgets library: the object's own text properties.
class PlainPropertyTranslator final : public TPropertyTranslator {
public:
  QString apply(QObject *component, const QStringList &path, const QString &property,
                const QString &value, bool) override {
    // A plain property has no sub-items, so a path left over after the component can't be resolved
    // here.
    if (!path.isEmpty()) {
      return QStringLiteral("Unknown property \"%1\"").arg(path.first());
    }
    return SetStringProperty(component, property, value);
  }
};

PlainPropertyTranslator &plainTranslator() {
  static PlainPropertyTranslator translator;
  return translator;
}

} // namespace

TLanguageManager::TLanguageManager() = default;

TLanguageManager::~TLanguageManager() {
  ClearStrings(true, true, true);
}

QString TLanguageManager::LanguageFolder() const {
  // applicationDirPath() needs an existing QCoreApplication, so without a set program folder this
  // can't be called before the application object is created.
  const QString program =
      m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
  const QString lang = ProgramFiles::find(QStringLiteral("lang"), program);
  return !lang.isEmpty() ? lang : program;
}

// Works in one pass from left to right. Other backslash pairs and a backslash at the end stay
// unchanged, and a doubled backslash is no escape: two backslashes and "n" give one backslash
// followed by CR LF.
void TLanguageManager::ExpandEscapes(QString &Text) {
  if (!Text.contains(QLatin1Char('\\'))) {
    return;
  }
  QString out;
  out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text.at(i);
    if (c == QLatin1Char('\\') && i + 1 < Text.size()) {
      const QChar next = Text.at(i + 1);
      if (next == QLatin1Char('n')) {
        out += QLatin1String("\r\n");
        ++i;
        continue;
      }
      if (next == QLatin1Char('t')) {
        out += QLatin1Char('\t');
        ++i;
        continue;
      }
    }
    out += c;
  }
  Text = out;
}

// Appends to both lists without clearing them. An empty Code accepts any file that has a code. The
// sort by name carries over into the lists and so settles which file is merged first.
void TLanguageManager::ScanLanguageFiles(const QString &Folder, QStringList &BaseFiles,
                                         QStringList &OverrideFiles, const QString &Code) {
  const QString wanted = Code.toLower();
  // Names, codes and extensions compare without regard to case.
  const QFileInfoList files =
      QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  const auto scan = [&](const QString &ext, QStringList &out) {
    for (const QFileInfo &fi : files) {
      if (!fi.fileName().toLower().endsWith(ext)) {
        continue;
      }
      const QString code = codeOf(fi.fileName());
      if (!code.isEmpty() && (wanted.isEmpty() || code == wanted)) {
        out << fi.filePath();
      }
    }
  };
  scan(QStringLiteral(".zdk"), BaseFiles);
  scan(QStringLiteral(".lngu"), OverrideFiles);
}

bool TLanguageManager::GetLanguageList(QStringList &List) {
  ErrorText.clear();
  List.clear();
  QStringList base, overrides;
  ScanLanguageFiles(LanguageFolder(), base, overrides, QString());
  QStringList seen;
  for (const QString &path : base + overrides) {
    const QString code = codeOf(path);
    if (code.isEmpty() || seen.contains(code)) {
      continue;
    }
    const QString name = readLanguageName(path);
    // A code counts as seen only once a name was found, so a later file can supply the name when
    // an earlier one lacks it. Base files come first, so their name is preferred to an override's.
    if (!name.isEmpty()) {
      seen << code;
      List << code + QLatin1Char('=') + name;
    }
  }
  return true;
}

void TLanguageManager::LoadLanguage(const QString &Code) {
  if (Code.isEmpty()) {
    return;
  }
  ErrorText.clear();
  // The tables are emptied before the scan, so after an unknown code lookups yield the defaults
  // and not the previous language.
  ClearStrings(true, true, true);
  LanguageCode = Code;
  LanguageName.clear();
  QStringList base, overrides;
  ScanLanguageFiles(LanguageFolder(), base, overrides, Code);
  if (base.isEmpty() && overrides.isEmpty()) {
    LanguageCode.clear();
    ErrorText = QStringLiteral("Language not found");
    return;
  }
  QString errors;
  for (const QString &path : base + overrides) {
    QString error;
    if (!LoadLanguageFile(path, LanguageName, error)) {
      errors += QLatin1Char('\n') + error;
    }
  }
  // Each message was added with a line break in front; this removes the first one.
  ErrorText = errors.mid(1);
}

bool TLanguageManager::LoadLanguageFile(const QString &FileName, QString &LanguageName,
                                        QString &Error) {
  Error.clear();
  const bool overrideMode = FileName.endsWith(QLatin1String(".lngu"), Qt::CaseInsensitive);
  QString text;
  if (!readFile(FileName, text, Error)) {
    return false;
  }
  ParsedFile file = parseLanguageText(text);
  const std::vector<ParsedFile::Entry> product = file.sections.value(productSection());

  const auto productValue = [&](const char *key) -> const ParsedFile::Entry * {
    for (const auto &e : product) {
      if (e.name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
        return &e;
      }
    }
    return nullptr;
  };
  // LanguageName is the parameter here and hides the member. LoadLanguage passes the member itself
  // through all files of a code, so the first name that isn't empty stays.
  if (LanguageName.isEmpty()) {
    if (const auto *e = productValue("languagename")) {
      LanguageName = e->value;
    }
  }
  const std::array<int, PanelCount> defaults = DefaultPanelWidths();
  for (const ProductKey &pk : kProductKeys) {
    const int def = pk.index >= 0 ? defaults[pk.index] : 55;
    int value = def;
    // A missing entry takes the default silently, while one that isn't a whole number takes it and
    // adds a note, which makes the call return false.
    if (const auto *e = productValue(pk.key)) {
      bool ok = false;
      value = e->value.toInt(&ok);
      if (!ok) {
        value = def;
        file.note(e->line, QStringLiteral("\"%1\" is not a number: \"%2\"")
                               .arg(QLatin1String(pk.key), e->value.left(40)));
      }
    }
    if (pk.index >= 0) {
      StatusPanelWidths[pk.index] = value;
    } else if (pk.index == -1) {
      ToolbarButtonHeight = value;
    } else {
      ToolbarButtonWidth = value;
    }
  }

  // In a base file the first value of a key wins, in an override the last. If "a.de.zdk" and
  // "b.de.zdk" both define a key, the value from "a" stays until a ".lngu" file replaces it.
  const auto store = [overrideMode](QMap<QString, QString> &table, const QString &key,
                                    const QString &value) {
    if (overrideMode || !table.contains(key)) {
      table.insert(key, value);
    }
  };
  for (const QString &section : file.sectionOrder) {
    if (section == productSection() || section == QLatin1String("MESSAGES")) {
      continue;
    }
    const bool constants = section == QLatin1String("CONSTANTS");
    for (const auto &e : file.sections.value(section)) {
      QString value = e.value;
      // Escapes are expanded once, on loading, so the tables hold final text and GetString must
      // not expand it again.
      ExpandEscapes(value);
      if (constants) {
        store(Constants, e.name.toUpper(), value);
      } else {
        // "List.Caption=Files" under [Main] is stored as "MAIN.LIST.CAPTION", the form that
        // TranslateForm takes apart again.
        store(Properties, section + QLatin1Char('.') + e.name.toUpper(), value);
      }
    }
  }

  // Lines pair up as original and translation. With an odd count the last line is ignored: five
  // lines give two pairs.
  for (qsizetype i = 0; i + 1 < file.messageLines.size(); i += 2) {
    QString english = file.messageLines.at(i);
    QString translation = file.messageLines.at(i + 1);
    ExpandEscapes(english);
    ExpandEscapes(translation);
    // Compared after expansion and with regard to case, unlike the keys of the other tables. An
    // override changes the first match; base files add their pairs even when the text is already
    // there.
    auto found = std::find_if(Messages.begin(), Messages.end(),
                              [&](const auto &pair) { return pair.first == english; });
    if (overrideMode && found != Messages.end()) {
      found->second = translation;
    } else {
      Messages.emplace_back(english, translation);
    }
  }

  if (file.notes.isEmpty()) {
    return true;
  }
  Error = QStringLiteral("%1: damaged, read what could be read (%2)")
              .arg(QFileInfo(FileName).fileName(), file.notes.join(QLatin1String("; ")));
  if (file.skippedNotes > 0) {
    Error += QStringLiteral(" and %1 more").arg(file.skippedNotes);
  }
  return false;
}

// An entry with an empty value counts as found and is returned empty; Default is used only when
// neither table has the key.
QString TLanguageManager::GetString(const QString &Name, const QString &Default) const {
  const QString key = Name.toUpper();
  auto c = Constants.constFind(key);
  if (c != Constants.constEnd()) {
    return *c;
  }
  auto p = Properties.constFind(key);
  if (p != Properties.constEnd()) {
    return *p;
  }
  QString text = Default;
  ExpandEscapes(text);
  return text;
}

QString TLanguageManager::SectionOf(const QObject *Form) {
  const QVariant section = Form->property("languageSection");
  if (section.isValid() && !section.toString().isEmpty()) {
    return section.toString();
  }
  // The meta-object gives the class of the actual object, not of the pointer type, so a derived
  // window gets its own section if it declares Q_OBJECT.
  return QString::fromLatin1(Form->metaObject()->className());
}

bool TLanguageManager::TranslateForm(QObject *Form) {
  ErrorText.clear();
  if (!Form) {
    return true;
  }
  TPropertyTranslator &translator = m_translator ? *m_translator : plainTranslator();
  const QString prefix = SectionOf(Form).toUpper() + QLatin1Char('.');
  QMap<QString, QObject *> names;
  bool namesCollected = false;
  // The map is sorted, so the keys of one section lie together and the first foreign key ends the
  // walk. The dot in the prefix keeps "MAIN" from also taking "MAINMENU". The translator must not
  // change Properties during the walk.
  for (auto it = Properties.lowerBound(prefix); it != Properties.end(); ++it) {
    if (!it.key().startsWith(prefix)) {
      break;
    }
    const QString rest = it.key().mid(prefix.size());
    const qsizetype lastDot = rest.lastIndexOf(QLatin1Char('.'));
    if (lastDot <= 0) {
      continue; // no component before the property
    }
    // "LIST.COLUMNS[2].CAPTION" gives the path "LIST", "COLUMNS[2]" and the property "CAPTION".
    // "LIST" is looked up as the component and then removed, so the translator receives
    // "COLUMNS[2]". All parts arrive in upper case.
    QStringList path = rest.left(lastDot).split(QLatin1Char('.'));
    const QString property = rest.mid(lastDot + 1);
    if (bracketIndex(path.last()) == -2) {
      continue;
    }
    QObject *component = nullptr;
    if (path.first() == QLatin1String("SELF")) {
      component = Form;
    } else {
      // The object tree is walked only when an entry first needs a name, then reused. The map
      // holds plain pointers, so the components must stay alive until the loop ends.
      if (!namesCollected) {
        collectNames(Form, names);
        namesCollected = true;
      }
      component = names.value(path.first());
    }
    // An entry for a component the form doesn't have is passed over and does not count as a
    // failure.
    if (!component) {
      continue;
    }
    path.removeFirst();
    const QString failure = translator.apply(component, path, property, it.value(), TypedMode);
    if (!failure.isEmpty()) {
      ErrorText += QStringLiteral("\n\nTLanguageManager (") + it.key() + QStringLiteral("):\n") +
                   QString(6, QLatin1Char(' ')) + failure;
    }
  }
  return ErrorText.isEmpty();
}

// The underscores keep the flags apart from the members of the same names, which the body clears.
// Language code, name and sizes are left alone.
void TLanguageManager::ClearStrings(bool Constants_, bool Properties_, bool Messages_) {
  if (Constants_) {
    Constants.clear();
  }
  if (Properties_) {
    Properties.clear();
  }
  if (Messages_) {
    Messages.clear();
  }
}

QString TPropertyTranslator::SetStringProperty(QObject *component, const QString &property,
                                               const QString &value) {
  const QMetaObject *meta = component->metaObject();
  // Searched by hand because Qt's own lookup by name is case-sensitive and the property arrives in
  // upper case. Inherited properties are included. A read-only or non-text property is passed over
  // and ends in the same message as a missing one.
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    if (QString::fromLatin1(p.name()).compare(property, Qt::CaseInsensitive) == 0 &&
        p.isWritable() && p.metaType().id() == QMetaType::QString) {
      p.write(component, value);
      return {};
    }
  }
  return QStringLiteral("Unknown property \"%1\"").arg(property);
}
