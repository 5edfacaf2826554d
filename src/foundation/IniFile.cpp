#include "foundation/IniFile.h"

#include "foundation/AtomicFileWriter.h"

#include <QFile>
#include <QStringDecoder>

#include <cctype>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool sameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString decode(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (!utf8.hasError()) {
    return text;
  }
  QStringDecoder ansi("windows-1252");
  if (ansi.isValid()) {
    text = ansi(bytes);
    if (!ansi.hasError()) {
      return text;
    }
  }
  return QString::fromLatin1(bytes);
}

// Line breaks, NUL and the other control characters (not TAB) cannot stand
// in a line as they are.
bool needsEscape(const QString &value) {
  for (QChar c : value) {
    if (c.unicode() < 0x20 && c != QLatin1Char('\t')) {
      return true;
    }
  }
  return value.startsWith(IniFile::EscapedPrefix);
}

QString escaped(const QString &value) {
  QString out = IniFile::EscapedPrefix;
  for (QChar c : value) {
    if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c == QLatin1Char('%')) {
      out += QLatin1Char('%') + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
    } else {
      out += c;
    }
  }
  return out;
}

// The value an escaped text stands for; a text that is not one of ours (a
// "%" without two hex digits after it) reads as it stands.
QString unescaped(const QString &text) {
  if (!text.startsWith(IniFile::EscapedPrefix)) {
    return text;
  }
  QString out;
  for (qsizetype i = IniFile::EscapedPrefix.size(); i < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('%')) {
      out += text.at(i);
      continue;
    }
    const auto hex = [&text](qsizetype at) {
      return at < text.size() && std::isxdigit(uchar(text.at(at).toLatin1()));
    };
    if (!hex(i + 1) || !hex(i + 2)) {
      return text;
    }
    out += QChar(char16_t(text.mid(i + 1, 2).toUInt(nullptr, 16)));
    i += 2;
  }
  return out;
}

} // namespace

bool IniFile::load(const QString &path, QString *error) {
  QFile file(path);
  if (!file.exists()) {
    setData({});
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) {
      *error = QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString();
    }
    return false;
  }
  setData(file.readAll());
  return true;
}

void IniFile::setData(const QByteArray &data) {
  m_sections.clear();
  m_sections.push_back(Section{{}, {}, true, false, {}});
  m_bom = data.startsWith(kBom);
  const QString text = decode(m_bom ? data.mid(kBom.size()) : data);
  const bool finalNewline = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
  const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
  m_eol = firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r') ? QStringLiteral("\r\n")
                                                                         : QStringLiteral("\n");

  QStringList lines = text.split(QLatin1Char('\n'));
  if (finalNewline) {
    lines.removeLast(); // the empty text after the last line break
  }
  for (QString &raw : lines) {
    // Every CR before the break belongs to the line's end: kept as part of
    // the line, it would stand before the file's own line end on the next
    // save and be taken for that end on the read after.
    while (raw.endsWith(QLatin1Char('\r'))) {
      raw.chop(1);
    }
    const QString trimmed = raw.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) &&
        trimmed.endsWith(QLatin1Char(']'))) {
      m_sections.push_back(
          Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), raw, false, false, {}});
      continue;
    }
    Line line;
    line.text = raw;
    const qsizetype eq = raw.indexOf(QLatin1Char('='));
    const bool comment =
        trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
    if (eq > 0 && !comment) {
      line.key = raw.left(eq).trimmed();
      line.value = raw.mid(eq + 1);
    }
    m_sections.back().lines.push_back(std::move(line));
  }
}

QByteArray IniFile::toData() const {
  QString out;
  bool first = true;
  bool lastBlank = false;
  auto emitLine = [&](const QString &line) {
    if (!first) {
      out += m_eol;
    }
    out += line;
    first = false;
    lastBlank = line.trimmed().isEmpty();
  };
  for (const Section &section : m_sections) {
    if (!section.preamble) {
      // A section of our own is set off from the one before by a blank line.
      if (section.added && !first && !lastBlank) {
        emitLine(QString());
      }
      emitLine(section.header);
    }
    for (const Line &line : section.lines) {
      emitLine(line.edited ? line.key + QLatin1Char('=') + line.value : line.text);
    }
  }
  // Every line written ends with its line end, the last one too (the start
  // takes a config.zdk whose last line has none for one cut short).
  if (!first) {
    out += m_eol;
  }
  QByteArray bytes = out.toUtf8();
  return m_bom ? kBom + bytes : bytes;
}

bool IniFile::save(const QString &path, QString *error) const {
  return SaveFile(path, toData(), error);
}

const IniFile::Line *IniFile::find(const QString &section, const QString &key) const {
  for (const Section &s : m_sections) {
    if (s.preamble || !sameName(s.name, section)) {
      continue;
    }
    for (const Line &line : s.lines) {
      if (!line.key.isEmpty() && sameName(line.key, key)) {
        return &line;
      }
    }
  }
  return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &section) {
  for (Section &s : m_sections) {
    if (!s.preamble && sameName(s.name, section)) {
      return &s;
    }
  }
  return nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const {
  return find(section, key) != nullptr;
}

QStringList IniFile::sections() const {
  QStringList names;
  for (const Section &s : m_sections) {
    if (!s.preamble && !names.contains(s.name, Qt::CaseInsensitive)) {
      names << s.name;
    }
  }
  return names;
}

QStringList IniFile::keys(const QString &section) const {
  QStringList names;
  for (const Section &s : m_sections) {
    if (s.preamble || !sameName(s.name, section)) {
      continue;
    }
    for (const Line &line : s.lines) {
      if (!line.key.isEmpty() && !names.contains(line.key, Qt::CaseInsensitive)) {
        names << line.key;
      }
    }
  }
  return names;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const {
  const Line *line = find(section, key);
  return line ? unescaped(line->value) : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const {
  const Line *line = find(section, key);
  if (!line) {
    return def;
  }
  bool ok = false;
  const int value = line->value.trimmed().toInt(&ok, 10);
  return ok ? value : def;
}

qint64 IniFile::readInt64(const QString &section, const QString &key, qint64 def) const {
  const Line *line = find(section, key);
  if (!line) {
    return def;
  }
  bool ok = false;
  const qint64 value = line->value.trimmed().toLongLong(&ok, 10);
  return ok ? value : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &text) {
  const QString value = needsEscape(text) ? escaped(text) : text;
  Line *existing = const_cast<Line *>(find(section, key));
  if (existing) {
    if (existing->value != value) {
      existing->value = value;
      existing->edited = true;
    }
    return;
  }
  Section *target = findSection(section);
  if (!target) {
    m_sections.push_back(
        Section{section, QLatin1Char('[') + section + QLatin1Char(']'), false, true, {}});
    target = &m_sections.back();
  }
  // After the section's last key, so that trailing blank lines and comments
  // stay where they are.
  auto pos = target->lines.end();
  while (pos != target->lines.begin() && std::prev(pos)->key.isEmpty()) {
    --pos;
  }
  Line line;
  line.key = key;
  line.value = value;
  line.edited = true;
  target->lines.insert(pos, std::move(line));
}

void IniFile::writeInteger(const QString &section, const QString &key, qint64 value) {
  // A hand-written " 7" that already holds the value stays as it is.
  if (const Line *line = find(section, key)) {
    bool ok = false;
    if (line->value.trimmed().toLongLong(&ok, 10) == value && ok) {
      return;
    }
  }
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value) {
  // Any integer other than 0 already means true.
  if (const Line *line = find(section, key)) {
    bool ok = false;
    const qint64 held = line->value.trimmed().toLongLong(&ok, 10);
    if (ok && (held != 0) == value) {
      return;
    }
  }
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
