#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// An INI text held in memory, in the manner of the settings file: section and
// key names compare without regard to case, values are the literal text after
// the "=" (no quoting). A value that cannot stand on one line as it is - one
// holding a line break, a NUL or another control character - is written as
// EscapedPrefix followed by the text with "%" and those characters as "%XX",
// so it reads back as the same one value and never as further keys or
// sections; every other value is written as it is, as older versions read
// it. Every line the program does not change -
// unknown keys and sections, comments, blank lines, the spelling of names -
// is written back exactly as it was read, so a save changes only what changed;
// every line ends as the first one does (LF or CR LF).
// New keys go after the last key of their section, new sections at the end.
class IniFile {
public:
  // Reads the file. A missing file reads as empty; false (with error) only
  // when the file exists but cannot be read. A UTF-8 byte-order mark is
  // accepted (and kept on save); text that is not UTF-8 is read as
  // Windows-1252, the encoding of files from older versions.
  bool load(const QString &path, QString *error = nullptr);
  void setData(const QByteArray &data);
  QByteArray toData() const;
  // Writes the whole text through a temporary file renamed over the old one.
  bool save(const QString &path, QString *error = nullptr) const;

  bool valueExists(const QString &section, const QString &key) const;
  QStringList sections() const;
  QStringList keys(const QString &section) const;

  // A missing key gives the default; a key present with an empty value gives
  // the empty string.
  QString readString(const QString &section, const QString &key, const QString &def) const;
  // Decimal text (blanks around it allowed); anything else, or a number out
  // of range, gives the default.
  int readInteger(const QString &section, const QString &key, int def) const;
  qint64 readInt64(const QString &section, const QString &key, qint64 def) const;
  // Read as an integer: any value other than 0 is true.
  bool readBool(const QString &section, const QString &key, bool def) const;

  // Escaped where needed (see above).
  void writeString(const QString &section, const QString &key, const QString &value);
  static inline const QString EscapedPrefix = QStringLiteral("@Escaped:");
  // Integers and Booleans leave a line alone whose text already reads as the
  // value (" 7" for 7, "2" for true); otherwise they write "7", "1" or "0".
  void writeInteger(const QString &section, const QString &key, qint64 value);
  void writeBool(const QString &section, const QString &key, bool value);

private:
  struct Line {
    QString key;   // empty: a line kept as it is (comment, blank, other text)
    QString value; // the text after the first "=", as it stands in the file
    QString text;  // the line as read; rebuilt from key and value once edited
    bool edited = false;
  };
  struct Section {
    QString name;
    QString header; // the header line as read
    bool preamble = false;
    bool added = false;
    std::vector<Line> lines;
  };

  const Line *find(const QString &section, const QString &key) const;
  Section *findSection(const QString &section);

  std::vector<Section> m_sections;
  bool m_bom = false;
  QString m_eol = QStringLiteral("\n");
};
