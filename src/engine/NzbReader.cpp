/*
 * Reads an NZB file into a TNzbDocument: readFile loads the bytes within a size limit, readData
 * parses them with pugixml, and a Scanner visits the nodes in document order. The Scanner keeps
 * the current file entry between visits, so groups and segments go to the file element seen last.
 * Malformed XML fails the whole read and leaves the document empty, whereas an unusable number, id
 * or group only adds a warning or is passed over.
 */
#include "engine/NzbReader.h"

#include <QFile>

#include <cstring>
#include <limits>
#include <optional>
#include <pugixml.hpp>

namespace {

constexpr int MaxStoredWarnings = 20;

// A decimal number with optional surrounding blanks, no sign, at most max.
std::optional<qint64> parseDecimal(const char *text, qint64 max) {
  // text must not be null; an empty string gives nullopt because a digit has to follow the blanks.
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  if (*text < '0' || *text > '9') {
    return std::nullopt;
  }
  qint64 value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Tested after each digit, so a long run of digits ends early. With max 100, "250" goes 2, 25,
    // 250 and is refused at the third digit.
    if (value > max) {
      return std::nullopt;
    }
  }
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  // Anything left after the number refuses the whole text: "12a" gives nullopt, not 12.
  if (*text != '\0') {
    return std::nullopt;
  }
  return value;
}

// Checks lead bytes and the number of continuation bytes after them. C3 A9 passes as one two-byte
// character; a lone E9 followed by a blank fails, and decodeText then reads it as Latin-1.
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
    // C0 and C1 could only start overlong forms of ASCII characters, so the two-byte range begins
    // at C2.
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
      // The length test comes first, so a sequence cut off at the end of the text is refused
      // without reading past it.
      if (i + size_t(k) >= n || (p[i + size_t(k)] & 0xC0) != 0x80) {
        return false;
      }
    }
    i += size_t(extra) + 1;
  }
  return true;
}

// pugixml hands out UTF-8 (it converts documents declared ISO-8859-1); bytes
// of another 8-bit code page that are not UTF-8 are taken one for one.
QString decodeText(const char *s) {
  const size_t n = std::strlen(s);
  if (isValidUtf8(s, n)) {
    return QString::fromUtf8(s, qsizetype(n));
  }
  return QString::fromLatin1(s, qsizetype(n));
}

// Subjects and posters end up in names and one-line views: control
// characters become blanks.
QString decodeLine(const char *s) {
  QString text = decodeText(s);
  for (QChar &c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

// Expects a terminated string. The result owns its bytes and does not point into the parser's
// buffer; text of blanks alone gives an empty array.
QByteArray trimmedBytes(const char *s) {
  const char *end = s + std::strlen(s);
  while (s < end && (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')) {
    ++s;
  }
  while (end > s && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) {
    --end;
  }
  return QByteArray(s, end - s);
}

// A token that goes into a news command: no blanks or control characters.
bool isSafeToken(const QByteArray &token) {
  // Length is limited in bytes. Bytes from 0x80 up pass the loop below, so ids with non-ASCII
  // characters are accepted.
  if (token.isEmpty() || token.size() > NzbReader::MaxIdBytes) {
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

// The first text content of an element (CDATA sections are passed over).
const char *firstText(const pugi::xml_node &element) {
  // pugixml returns an empty string, not null, for a missing value, so the first character can be
  // read directly.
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

// Collects the document from single node visits. There is no call for a closing tag, so state
// lasts until the next element replaces it. doc must outlive the scanner, and finish() has to
// follow the last visit.
class Scanner {
public:
  explicit Scanner(TNzbDocument &doc) : m_doc(doc) {}

  void visit(const pugi::xml_node &node) {
    if (node.type() == pugi::node_declaration) {
      if (m_doc.DeclaredEncoding.isEmpty()) {
        m_doc.DeclaredEncoding = decodeText(node.attribute("encoding").value());
      }
      return;
    }
    if (node.type() != pugi::node_element) {
      return;
    }
    const char *name = node.name();
    // Names are compared exactly, with case and any namespace prefix: "File" or "x:file" is
    // ignored.
    if (std::strcmp(name, "file") == 0) {
      // Returns before m_file changes, so later segments would still go to the previous file.
      if (isEmptyElement(node)) {
        return;
      }
      TNzbFileEntry &file = m_doc.Files.emplace_back();
      file.Subject = decodeLine(node.attribute("subject").value());
      file.DateText = decodeText(node.attribute("date").value());
      file.Poster = decodeLine(node.attribute("poster").value());
      // Points into m_doc.Files, whose growth may move the entries. It stays valid because this is
      // the only place that appends, and the pointer is renewed right after.
      m_file = &file;
    } else if (std::strcmp(name, "segment") == 0) {
      visitSegment(node);
    } else if (std::strcmp(name, "group") == 0) {
      visitGroup(node);
    } else if (std::strcmp(name, "meta") == 0) {
      // Counts only ahead of the first non-empty file element. If several password entries stand
      // there, the last one with text wins.
      if (m_doc.Files.isEmpty() && std::strcmp(node.attribute("type").value(), "password") == 0) {
        const char *text = firstText(node);
        if (text) {
          m_doc.Password = decodeText(text);
          m_doc.HasPassword = true;
        }
      }
    }
  }

  void finish() {
    // With 25 warnings, the first 20 are stored as they are and this adds "5 further items
    // refused" as the 21st.
    if (m_suppressedWarnings > 0) {
      m_doc.Warnings.append(QStringLiteral("%1 further items refused").arg(m_suppressedWarnings));
    }
  }

private:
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
    // With fewer than two attributes, m_number and m_bytes keep the values of the last segment
    // that had them, even one from an earlier file.
    if (attributeCount(node) >= 2) {
      const char *numberText = node.attribute("number").value();
      const auto number = parseDecimal(numberText, NzbReader::MaxSegmentNumber);
      m_number = number ? qint32(*number) : 0;
      // The second, far wider parse tells a number that is too large from text that is no number.
      // Only the former is reported; both are stored as 0.
      if (!number && parseDecimal(numberText, std::numeric_limits<qint64>::max() / 10)) {
        warn(QStringLiteral("segment number %1 out of range")
                 .arg(QString::fromLatin1(numberText).left(24)));
      }
      const char *bytesText = node.attribute("bytes").value();
      const auto bytes = parseDecimal(bytesText, NzbReader::MaxSegmentBytes);
      m_bytes = bytes ? *bytes : 0;
      // A missing or empty size becomes 0 silently, other unusable text becomes 0 with a warning.
      if (!bytes && bytesText[0] != '\0') {
        warn(QStringLiteral("segment size \"%1\" not usable").arg(decodeLine(bytesText).left(24)));
      }
    }
    const char *text = firstText(node);
    // Checked after the attributes, so a segment without text still updates the number and size
    // carried forward.
    if (!m_file || !text) {
      return;
    }
    QByteArray id = trimmedBytes(text);
    if (id.isEmpty()) {
      return;
    }
    if (!isSafeToken(id)) {
      warn(QStringLiteral("message id of segment %1 refused (blank or control character)")
               .arg(m_number));
      return;
    }
    // Keeps document order; segments are neither sorted by number nor checked for duplicates here.
    m_file->Segments.append(TNzbSegment{m_number, m_bytes, std::move(id)});
    ++m_doc.SegmentCount;
  }

  void visitGroup(const pugi::xml_node &node) {
    const char *text = firstText(node);
    if (!m_file || !text) {
      return;
    }
    const QByteArray group = trimmedBytes(text);
    if (group.isEmpty()) {
      return;
    }
    if (!isSafeToken(group)) {
      warn(QStringLiteral("group name refused (blank or control character)"));
      return;
    }
    // A file with several groups keeps the last usable one. LastGroup ends up as the last usable
    // group of the whole document.
    m_file->Group = decodeText(group.constData());
    m_doc.LastGroup = m_file->Group;
  }

  TNzbDocument &m_doc;
  TNzbFileEntry *m_file = nullptr;
  qint32 m_number = 0;
  qint64 m_bytes = 0;
  int m_suppressedWarnings = 0;
};

} // namespace

bool NzbReader::readFile(const QString &path, TNzbDocument &doc, QString *error) {
  doc = TNzbDocument();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) {
      *error = QStringLiteral("cannot open file: %1").arg(file.errorString());
    }
    return false;
  }
  // Refuses by the reported size before any memory is taken for the content.
  if (file.size() > MaxNzbFileBytes) {
    if (error) {
      *error = QStringLiteral("file larger than %1 MB").arg(MaxNzbFileBytes >> 20);
    }
    return false;
  }
  // One byte more than allowed is requested, so a file that grew or reported too small a size is
  // noticed instead of being cut off.
  QByteArray data = file.read(MaxNzbFileBytes + 1);
  if (data.size() > MaxNzbFileBytes) {
    if (error) {
      *error = QStringLiteral("file larger than %1 MB").arg(MaxNzbFileBytes >> 20);
    }
    return false;
  }
  // A failed read can look like a short file, so the error state is tested before the data is
  // parsed.
  if (file.error() != QFileDevice::NoError) {
    if (error) {
      *error = QStringLiteral("cannot read file: %1").arg(file.errorString());
    }
    return false;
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
  // The parser writes into the buffer, so it must not be shared with a copy the caller still
  // holds. The nodes point into data, which therefore has to stay alive and unchanged during the
  // walk.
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

  Scanner scanner(doc);
  // Pre-order walk without recursion, so deep nesting cannot exhaust the stack.
  pugi::xml_node node = xml.first_child();
  // Goes down first, then sideways, then climbs to the nearest ancestor with a next sibling. For a
  // root holding file A with one group, then file B, the order is root, A, group, B; the climb
  // from B reaches the document node and ends the loop.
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
