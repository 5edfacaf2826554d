/*
 * Parses a page with Gumbo and flattens the tree into a list of events. The constructor cuts and
 * decodes the bytes into m_raw, parses that buffer, and a Flattener walks the tree: enter()
 * appends texts and start tags, leave() completes spans and appends end tags. All offsets count
 * bytes in m_raw, not in the bytes passed in. The events hold their own strings, so the tree is
 * freed when the constructor ends.
 */
#include "search/HtmlDocument.h"

#include "foundation/TextUtils.h"

#include <gumbo.h>
#include <memory>

namespace {

// The tree must be released with the same options it was parsed with, because they carry the
// allocator functions.
struct GumboOutputFree {
  void operator()(GumboOutput *output) const {
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};
using GumboTree = std::unique_ptr<GumboOutput, GumboOutputFree>;

QString tagName(const GumboElement &element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    return QString::fromLatin1(gumbo_normalized_tagname(element.tag));
  }
  // Gumbo has no name for an unknown tag, so it is cut from the page text. The call narrows the
  // piece in place, hence the copy: "<Foo x=1>" becomes "Foo", then "foo".
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

class Flattener {
public:
  explicit Flattener(QList<HtmlDocument::Event> &events) : m_events(events) {}

  // Iterative walk: a page of deeply nested tags must not exhaust the stack.
  void walk(const GumboNode *root) {
    struct Frame {
      const GumboNode *node;
      unsigned next;
    };
    QList<Frame> stack;
    stack.append({root, 0});
    enter(root);
    while (!stack.isEmpty()) {
      Frame &top = stack.last();
      const GumboVector *children = childrenOf(top.node);
      if (children && top.next < children->length) {
        // The child index must advance before the append below, which can move the frames and
        // leave `top` dangling. After the append the loop goes straight to its next round.
        const auto *child = static_cast<const GumboNode *>(children->data[top.next++]);
        if (enter(child)) {
          stack.append({child, 0});
        }
        continue;
      }
      leave(top.node);
      stack.removeLast();
    }
  }

private:
  static const GumboVector *childrenOf(const GumboNode *node) {
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      return &node->v.element.children;
    }
    if (node->type == GUMBO_NODE_DOCUMENT) {
      return &node->v.document.children;
    }
    return nullptr;
  }
  // Decides whether an element gets events. enter() pushes to m_starts and leave() pops from it
  // under this same test, so the two stay paired.
  static bool reported(const GumboNode *node) {
    return (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) &&
           !(node->parse_flags & GUMBO_INSERTION_BY_PARSER) &&
           node->v.element.original_tag.length > 0;
  }

  // True when the node has children to walk.
  bool enter(const GumboNode *node) {
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA: {
      HtmlDocument::Event e;
      e.kind = HtmlDocument::Event::Text;
      e.text = QString::fromUtf8(node->v.text.text);
      // The offsets span the source text, not the decoded one: "&amp;" is one character in text
      // but five bytes here.
      e.rawStart = int(node->v.text.start_pos.offset);
      e.rawEnd = e.rawStart + int(node->v.text.original_text.length);
      m_events.append(std::move(e));
      return false;
    }
    case GUMBO_NODE_COMMENT:
      return false;
    case GUMBO_NODE_DOCUMENT:
      return true;
    default:
      break;
    }
    if (reported(node)) {
      const GumboElement &el = node->v.element;
      HtmlDocument::Event e;
      e.kind = HtmlDocument::Event::StartTag;
      e.tag = tagName(el);
      for (unsigned i = 0; i < el.attributes.length; ++i) {
        const auto *a = static_cast<const GumboAttribute *>(el.attributes.data[i]);
        e.attributes.insert(QString::fromUtf8(a->name).toLower(), QString::fromUtf8(a->value));
      }
      e.rawStart = int(el.start_pos.offset);
      // end_pos is where the end tag begins, so its length is added: "<b>x</b>" at offset 0 gives
      // 4 + 4 = 8. Without an end tag the span covers just the start tag until leave() widens it.
      e.rawEnd = el.original_end_tag.length > 0
                     ? int(el.end_pos.offset + el.original_end_tag.length)
                     : int(el.start_pos.offset + el.original_tag.length);
      m_starts.append(int(m_events.size()));
      m_events.append(std::move(e));
    }
    // Elements that are not reported are still walked, so real tags inside a tbody added by the
    // parser are not lost.
    return true;
  }

  void leave(const GumboNode *node) {
    if (!reported(node)) {
      return;
    }
    // An index rather than a pointer, because m_events may move its storage while children are
    // appended.
    const int start = m_starts.takeLast();
    const GumboElement &el = node->v.element;
    // Without an end tag the span reaches to where the parser closed it.
    if (el.original_end_tag.length == 0 && !m_events.isEmpty()) {
      m_events[start].rawEnd = qMax(m_events[start].rawEnd, m_events.last().rawEnd);
    }
    if (el.original_end_tag.length > 0) {
      HtmlDocument::Event e;
      e.kind = HtmlDocument::Event::EndTag;
      e.tag = m_events[start].tag;
      e.rawStart = int(el.end_pos.offset);
      e.rawEnd = e.rawStart + int(el.original_end_tag.length);
      m_events.append(std::move(e));
    }
  }

  QList<HtmlDocument::Event> &m_events;
  QList<int> m_starts;
};

} // namespace

// Compares whole class names: "d x" has class "d", "dd" does not.
bool HtmlDocument::Event::hasClass(const QString &name) const {
  const QStringList classes =
      attributes.value(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return classes.contains(name);
}

HtmlDocument::HtmlDocument(const QByteArray &page) {
  QByteArray bytes = page;
  if (bytes.size() > MaxPageBytes) {
    bytes.truncate(MaxPageBytes);
    m_truncated = true;
  }
  // Re-encoding gives the parser UTF-8 whatever the page used. Gumbo's tree points into this
  // buffer, so it must not change during the walk.
  m_raw = decodeUtf8OrLatin1(bytes).toUtf8();
  GumboTree tree(
      gumbo_parse_with_options(&kGumboDefaultOptions, m_raw.constData(), size_t(m_raw.size())));
  if (tree) {
    Flattener(m_events).walk(tree->document);
  }
}

QString HtmlDocument::rawText(int start, int end) const {
  start = qBound(0, start, int(m_raw.size()));
  // Bounding the end by the already clamped start keeps the length from going negative.
  end = qBound(start, end, int(m_raw.size()));
  return QString::fromUtf8(m_raw.constData() + start, end - start);
}
