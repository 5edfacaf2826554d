#include "engine/nzb/NzbReader.h"

#include "engine/nzb/NzbArchiveExtract.h"
#include "foundation/BoundedFileRead.h"

#include <QFile>

#include <cstring>
#include <limits>
#include <optional>
#include <pugixml.hpp>

namespace {

constexpr int MaxStoredWarnings = 20;

// A decimal number with optional surrounding blanks, no sign, at most max.
std::optional<qint64> parseDecimal(const char *text, qint64 max) {
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  if (*text < '0' || *text > '9') {
    return std::nullopt;
  }
  qint64 value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > max) {
      return std::nullopt;
    }
  }
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  if (*text != '\0') {
    return std::nullopt;
  }
  return value;
}

bool isValidUtf8(const char *s, size_t n) {
  const auto *p = reinterpret_cast<const unsigned char *>(s);
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      if (i + size_t(k) >= n || (p[i + size_t(k)] & 0xC0) != 0x80) {
        return false;
      }
    }
    i += size_t(extra) + 1;
  }
  return true;
}

// The length of s cut to at most max bytes, never inside a UTF-8 sequence;
// *cut tells whether anything was left out. Never reads past 2 * max + 1
// bytes. In a document pugixml converted from ISO-8859-1 (`latin1`) the bytes
// counted are those the file held: a character of that set took one there and
// takes two here. So what was read one for one from a document that is not
// UTF-8, and written so into the NZB we export, reads back within the same
// bounds.
size_t boundedLength(const char *s, size_t max, bool *cut = nullptr, bool latin1 = false) {
  const auto byte = [s](size_t i) { return static_cast<unsigned char>(s[i]); };
  size_t n = 0;
  size_t held = 0;
  bool longer = false;
  for (; s[n] != '\0'; ++n) {
    if (latin1 && n > 0 && (byte(n) & 0xC0) == 0x80 &&
        (byte(n - 1) == 0xC2 || byte(n - 1) == 0xC3)) {
      continue; // the second byte of a character the file held in one
    }
    if (held == max) {
      longer = true;
      break;
    }
    ++held;
  }
  if (longer) {
    while (n > 0 && (byte(n) & 0xC0) == 0x80) {
      --n;
    }
  }
  if (cut) {
    *cut = longer;
  }
  return n;
}

// pugixml hands out UTF-8 (it converts documents declared ISO-8859-1); bytes
// of another 8-bit code page that are not UTF-8 are taken one for one.
QString decodeText(const char *s, size_t n) {
  if (isValidUtf8(s, n)) {
    return QString::fromUtf8(s, qsizetype(n));
  }
  return QString::fromLatin1(s, qsizetype(n));
}

QString decodeText(const char *s) {
  return decodeText(s, std::strlen(s));
}

// At most max bytes of s (a short text whose rest is of no use).
QString decodeShort(const char *s) {
  return decodeText(s, boundedLength(s, NzbReader::MaxShortTextBytes));
}

// Subjects and posters end up in names and one-line views: control
// characters become blanks.
QString decodeLine(const char *s, size_t n) {
  QString text = decodeText(s, n);
  for (QChar &c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// s without surrounding blanks; empty and *tooLong when that is longer than
// max bytes (counted as boundedLength does).
QByteArray trimmedBytes(const char *s, size_t max, bool latin1, bool *tooLong) {
  while (isBlank(*s)) {
    ++s;
  }
  const char *end = s + boundedLength(s, max, nullptr, latin1);
  const char *rest = end;
  while (isBlank(*rest)) {
    ++rest;
  }
  *tooLong = *rest != '\0';
  if (*tooLong) {
    return {};
  }
  while (end > s && isBlank(end[-1])) {
    --end;
  }
  return QByteArray(s, end - s);
}

// The bytes an ISO-8859-1 document held for text pugixml converted to UTF-8;
// the text itself when it holds a character beyond that set (a reference).
QByteArray heldBytes(const QByteArray &utf8) {
  const QString text = QString::fromUtf8(utf8);
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) {
      return utf8;
    }
  }
  return text.toLatin1();
}

// A token that goes into a news command: no blanks or control characters.
bool isSafeToken(const QByteArray &token) {
  if (token.isEmpty()) {
    return false;
  }
  for (const char ch : token) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) {
      return false;
    }
  }
  return true;
}

// The length of a message id as it goes into a news command, brackets and all.
qsizetype idLengthOnTheWire(const QByteArray &id) {
  const bool bracketed = id.startsWith('<') && id.endsWith('>') && id.size() >= 2;
  return id.size() + (bracketed ? 0 : 2);
}

// The first text content of an element (CDATA sections are passed over).
const char *firstText(const pugi::xml_node &element) {
  if (element.value()[0] != '\0') { // embedded by parse_embed_pcdata
    return element.value();
  }
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata) {
      return child.value();
    }
  }
  return nullptr;
}

int attributeCount(const pugi::xml_node &element) {
  int count = 0;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    ++count;
  }
  return count;
}

// An element without children stands for an empty-element tag, which the
// format passes over.
bool isEmptyElement(const pugi::xml_node &element) {
  return !element.first_child() && element.value()[0] == '\0';
}

class Scanner {
public:
  // latin1: pugixml converted the document from ISO-8859-1.
  Scanner(TNzbDocument &doc, bool latin1) : m_doc(doc), m_latin1(latin1) {}

  void visit(const pugi::xml_node &node) {
    if (node.type() == pugi::node_declaration) {
      if (m_doc.DeclaredEncoding.isEmpty()) {
        m_doc.DeclaredEncoding = decodeShort(node.attribute("encoding").value());
      }
      return;
    }
    if (node.type() != pugi::node_element) {
      return;
    }
    const char *name = node.name();
    if (std::strcmp(name, "file") == 0) {
      // Counted even without content: the import says what it left out.
      TNzbFileEntry &file = m_doc.Files.emplace_back();
      const qsizetype number = m_doc.Files.size();
      file.Subject = boundedLine(node.attribute("subject").value(), NzbReader::MaxSubjectBytes,
                                 QStringLiteral("subject"), number);
      file.DateText = decodeShort(node.attribute("date").value());
      file.Poster = boundedLine(node.attribute("poster").value(), NzbReader::MaxPosterBytes,
                                QStringLiteral("poster"), number);
      m_file = &file;
    } else if (std::strcmp(name, "segment") == 0) {
      visitSegment(node);
    } else if (std::strcmp(name, "group") == 0) {
      visitGroup(node);
    } else if (std::strcmp(name, "meta") == 0) {
      if (m_doc.Files.isEmpty() && std::strcmp(node.attribute("type").value(), "password") == 0) {
        const char *text = firstText(node);
        bool tooLong = false;
        const size_t n = text ? boundedLength(text, NzbReader::MaxPasswordBytes, &tooLong) : 0;
        if (tooLong) {
          warn(QStringLiteral("password refused (longer than %1 bytes)")
                   .arg(NzbReader::MaxPasswordBytes));
        } else if (text) {
          m_doc.Password = decodeText(text, n);
          m_doc.HasPassword = true;
        }
      }
    }
  }

  void finish() {
    if (m_suppressedWarnings > 0) {
      m_doc.Warnings.append(QStringLiteral("%1 further items refused").arg(m_suppressedWarnings));
    }
  }

private:
  // A subject or poster, cut to max bytes with a warning.
  QString boundedLine(const char *s, int max, const QString &what, qsizetype fileNumber) {
    bool cut = false;
    const size_t n = boundedLength(s, size_t(max), &cut, m_latin1);
    if (cut) {
      warn(
          QStringLiteral("%1 of file entry %2 cut to %3 bytes").arg(what).arg(fileNumber).arg(max));
    }
    return decodeLine(s, n);
  }

  void warn(const QString &text) {
    if (m_doc.Warnings.size() < MaxStoredWarnings) {
      m_doc.Warnings.append(text);
    } else {
      ++m_suppressedWarnings;
    }
  }

  void visitSegment(const pugi::xml_node &node) {
    if (isEmptyElement(node)) {
      return;
    }
    if (attributeCount(node) >= 2) {
      const char *numberText = node.attribute("number").value();
      const auto number = parseDecimal(numberText, NzbReader::MaxSegmentNumber);
      m_number = number ? qint32(*number) : 0;
      if (!number && parseDecimal(numberText, std::numeric_limits<qint64>::max() / 10)) {
        warn(QStringLiteral("segment number %1 out of range")
                 .arg(QString::fromLatin1(numberText, qsizetype(boundedLength(numberText, 24)))));
      }
      const char *bytesText = node.attribute("bytes").value();
      const auto bytes = parseDecimal(bytesText, NzbReader::MaxSegmentBytes);
      m_bytes = bytes ? *bytes : 0;
      if (!bytes && bytesText[0] != '\0') {
        warn(QStringLiteral("segment size \"%1\" not usable")
                 .arg(decodeLine(bytesText, boundedLength(bytesText, 24))));
      }
    }
    const char *text = firstText(node);
    if (!m_file || !text) {
      return;
    }
    bool tooLong = false;
    QByteArray id = trimmedBytes(text, NzbReader::MaxIdBytes, m_latin1, &tooLong);
    if (!tooLong && m_latin1 && idLengthOnTheWire(id) > NzbReader::MaxIdBytes) {
      // Too long for a news command only as UTF-8: the bytes the file holds
      // (as our export writes an id that is not UTF-8) are the id.
      id = heldBytes(id);
    }
    if (tooLong || idLengthOnTheWire(id) > NzbReader::MaxIdBytes) {
      warn(QStringLiteral("message id of segment %1 refused (longer than %2 bytes)")
               .arg(m_number)
               .arg(NzbReader::MaxIdBytes));
      return;
    }
    // Some NZBs write the id as the news command does, "<id>": the brackets
    // are not part of it (the client adds its own).
    if (id.size() >= 2 && id.startsWith('<') && id.endsWith('>')) {
      id = id.mid(1, id.size() - 2).trimmed();
    }
    if (id.isEmpty()) {
      return;
    }
    if (!isSafeToken(id)) {
      warn(QStringLiteral("message id of segment %1 refused (blank or control character)")
               .arg(m_number));
      return;
    }
    m_file->Segments.append(TNzbSegment{m_number, m_bytes, std::move(id)});
    ++m_doc.SegmentCount;
  }

  void visitGroup(const pugi::xml_node &node) {
    const char *text = firstText(node);
    if (!m_file || !text) {
      return;
    }
    bool tooLong = false;
    const QByteArray group = trimmedBytes(text, NzbReader::MaxGroupBytes, m_latin1, &tooLong);
    if (tooLong) {
      warn(QStringLiteral("group name refused (longer than %1 bytes)")
               .arg(NzbReader::MaxGroupBytes));
      return;
    }
    if (group.isEmpty()) {
      return;
    }
    if (!isSafeToken(group)) {
      warn(QStringLiteral("group name refused (blank or control character)"));
      return;
    }
    m_file->Group = decodeText(group.constData());
    m_doc.LastGroup = m_file->Group;
  }

  TNzbDocument &m_doc;
  const bool m_latin1;
  TNzbFileEntry *m_file = nullptr;
  qint32 m_number = 0;
  qint64 m_bytes = 0;
  int m_suppressedWarnings = 0;
};

} // namespace

bool NzbReader::readFile(const QString &path, TNzbDocument &doc, QString *error) {
  doc = TNzbDocument();
  const auto failWith = [error](const QString &reason) {
    if (error) {
      *error = reason;
    }
    return false;
  };
  const QString tooLarge = QStringLiteral("file larger than %1 MB").arg(MaxNzbFileBytes >> 20);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return failWith(QStringLiteral("cannot open file: %1").arg(file.errorString()));
  }
  if (isGzipData(file.peek(2))) {
    // A compressed NZB ("name.nzb.gz"), read as the GZIP archives are.
    file.close();
    QByteArray data;
    QString reason;
    const bool read = readGzipData(
        path, MaxNzbFileBytes,
        [&data](const char *bytes, qint64 size) {
          data.append(bytes, qsizetype(size));
          return true;
        },
        &reason);
    if (!read) {
      return failWith(QStringLiteral("compressed NZB not readable: %1").arg(reason));
    }
    return readData(std::move(data), doc, error);
  }
  if (file.size() > MaxNzbFileBytes) {
    return failWith(tooLarge);
  }
  QByteArray data = readAtMost(file, MaxNzbFileBytes + 1);
  if (data.size() > MaxNzbFileBytes) {
    return failWith(tooLarge);
  }
  if (file.error() != QFileDevice::NoError) {
    return failWith(QStringLiteral("cannot read file: %1").arg(file.errorString()));
  }
  file.close();
  return readData(std::move(data), doc, error);
}

bool NzbReader::readData(QByteArray data, TNzbDocument &doc, QString *error) {
  doc = TNzbDocument();
  if (data.size() > MaxNzbFileBytes) {
    if (error) {
      *error = QStringLiteral("file larger than %1 MB").arg(MaxNzbFileBytes >> 20);
    }
    return false;
  }
  pugi::xml_document xml;
  // The default flags plus the declaration (for its encoding) and embedded
  // text, which saves a node per segment. No parse_doctype: the document type
  // and its entity declarations are skipped unread.
  const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_embed_pcdata;
  data.detach();
  const pugi::xml_parse_result result =
      xml.load_buffer_inplace(data.data(), size_t(data.size()), flags, pugi::encoding_auto);
  if (!result) {
    if (error) {
      *error = QStringLiteral("not a well-formed XML file (%1 at byte %2)")
                   .arg(QString::fromLatin1(result.description()))
                   .arg(result.offset);
    }
    return false;
  }

  Scanner scanner(doc, result.encoding == pugi::encoding_latin1);
  // Pre-order walk without recursion, so deep nesting cannot exhaust the stack.
  pugi::xml_node node = xml.first_child();
  while (node) {
    scanner.visit(node);
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != xml && !node.next_sibling()) {
      node = node.parent();
    }
    if (!node || node == xml) {
      break;
    }
    node = node.next_sibling();
  }
  scanner.finish();
  return true;
}
