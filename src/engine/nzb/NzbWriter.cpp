#include "engine/nzb/NzbWriter.h"

#include "foundation/AtomicFileWriter.h"

namespace {

const char *entityFor(char16_t c) {
  switch (c) {
  case '"':
    return "&quot;";
  case '&':
    return "&amp;";
  case '\'':
    return "&apos;";
  case '<':
    return "&lt;";
  case '>':
    return "&gt;";
  default:
    return nullptr;
  }
}

// XML escape of the five special characters; characters beyond ISO-8859-1
// become character references (whole code points), and control characters,
// which XML cannot carry, blanks.
void appendEscapedText(QByteArray &out, const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    const char16_t c = ch.unicode();
    if (const char *entity = entityFor(c)) {
      out += entity;
    } else if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c < 0x100) {
      out += char(c);
    } else if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += "&#" + QByteArray::number(QChar::surrogateToUcs4(ch, text.at(i + 1))) + ';';
      ++i;
    } else if (ch.isSurrogate()) {
      out += '?';
    } else {
      out += "&#" + QByteArray::number(int(c)) + ';';
    }
  }
}

void appendEscapedBytes(QByteArray &out, const QByteArray &bytes) {
  for (const char c : bytes) {
    if (const char *entity = entityFor(char16_t(static_cast<unsigned char>(c)))) {
      out += entity;
    } else {
      out += c;
    }
  }
}

} // namespace

bool NzbWriter::stripBrackets(QByteArray &messageId) {
  if (messageId.size() >= 2 && messageId.startsWith('<') && messageId.endsWith('>')) {
    messageId = messageId.mid(1, messageId.size() - 2);
    return true;
  }
  return false;
}

QByteArray NzbWriter::write(const QList<TNzbExportEntry> &entries, const QString &versionText) {
  QByteArray out;
  out += "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n";
  out += "<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD NZB 1.0//EN\" "
         "\"http://www.newzbin.com/DTD/nzb/nzb-1.0.dtd\">\r\n";
  out += "<!-- created with Zendrik Holvane Usenet ";
  appendEscapedText(out, versionText);
  out += " -->\r\n";
  out += "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\r\n";
  out += "\r\n";
  for (const TNzbExportEntry &entry : entries) {
    const qsizetype slotCount = entry.MessageIds.size();
    out += "\t<file poster=\"";
    appendEscapedText(out, entry.Poster);
    out += "\" date=\"" + QByteArray::number(entry.PostDateUnix) + "\" subject=\"";
    appendEscapedText(out, entry.Subject);
    out += " (1/" + QByteArray::number(slotCount) + ")\">\r\n";
    out += "\t\t<groups>\r\n\t\t\t<group>";
    appendEscapedText(out, entry.Group);
    out += "</group>\r\n\t\t</groups>\r\n\t\t<segments>\r\n";
    for (qsizetype k = 0; k < slotCount; ++k) {
      QByteArray id = entry.MessageIds.at(k);
      if (id.isEmpty()) {
        continue;
      }
      stripBrackets(id);
      const qint64 size = k < entry.PartSizes.size() ? entry.PartSizes.at(k) : 1;
      out += "\t\t\t<segment bytes=\"" + QByteArray::number(size) + "\" number=\"" +
             QByteArray::number(k + 1) + "\">";
      // The reader gives an id as the UTF-8 of the document's text: an id
      // that is UTF-8 is written as its characters, so it reads back as the
      // same bytes; other bytes can only stand as they are, and read back as
      // such where only they fit a news command.
      const QString text = QString::fromUtf8(id);
      if (text.toUtf8() == id) {
        appendEscapedText(out, text);
      } else {
        appendEscapedBytes(out, id);
      }
      out += "</segment>\r\n";
    }
    out += "\t\t</segments>\r\n\t</file>\r\n\r\n";
  }
  out += "</nzb>\r\n";
  return out;
}

bool NzbWriter::writeFile(const QString &path, const QList<TNzbExportEntry> &entries,
                          QString *error, const QString &versionText) {
  // Flushed and checked before the rename: a write cut short (a full disk)
  // keeps the old file and reports the failure.
  return SaveFile(path, write(entries, versionText), error);
}
