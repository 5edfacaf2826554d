#pragma once

#include "search/HtmlDocument.h"

#include <QStringList>

// A cursor over the tags and texts of one result row of a parsed page: the
// services that lay their rows out as table cells are read by walking it.
class HtmlRowCursor {
public:
  using Event = HtmlDocument::Event;

  HtmlRowCursor(const HtmlDocument &doc, qsizetype from, qsizetype to)
      : m_doc(doc), m_pos(from), m_end(to) {}

  // The next start tag of this name (and class, when given); null at the
  // end of the row.
  const Event *next(const char *tag, const QString &cls = {}) {
    while (m_pos < m_end) {
      const Event &e = m_doc.events().at(m_pos++);
      if (e.isStart(tag) && (cls.isEmpty() || e.hasClass(cls))) {
        return &e;
      }
    }
    return nullptr;
  }
  // The next text part that is not blank, trimmed; empty at the end.
  QString nextText() {
    while (m_pos < m_end) {
      const Event &e = m_doc.events().at(m_pos++);
      if (e.kind == Event::Text && !e.text.trimmed().isEmpty()) {
        return e.text.trimmed();
      }
    }
    return {};
  }
  // The text inside the element that `start` (a tag next() gave) opens,
  // its parts joined and trimmed; the cursor moves past the element.
  QString textInside(const Event &start) {
    QString out;
    while (m_pos < m_end) {
      const Event &e = m_doc.events().at(m_pos);
      if (e.rawStart >= start.rawEnd) {
        break;
      }
      ++m_pos;
      if (e.kind == Event::Text) {
        out += e.text;
      }
    }
    return out.trimmed();
  }
  // The raw texts of the spans of this class before the next tag of name
  // `until`, which the cursor is then on (or at the end of the row).
  QStringList spansUntil(const char *until, const QString &cls) {
    QStringList out;
    while (m_pos < m_end) {
      const Event &e = m_doc.events().at(m_pos);
      if (e.isStart(until)) {
        return out;
      }
      ++m_pos;
      if (e.isStart("span") && e.hasClass(cls)) {
        out << m_doc.rawText(e.rawStart, e.rawEnd);
      }
    }
    return out;
  }

  // The start of each "tr" of the document, for the rows between them.
  static QList<qsizetype> rowStarts(const HtmlDocument &doc) {
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < doc.events().size(); ++i) {
      if (doc.events().at(i).isStart("tr")) {
        starts << i;
      }
    }
    return starts;
  }

private:
  const HtmlDocument &m_doc;
  qsizetype m_pos;
  qsizetype m_end;
};
