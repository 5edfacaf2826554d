/*
 * Holds the articles of a test news server and finds them by message id or by group. Spool files
 * and generated postings fill the group tables; find then looks in the spool, next in a cache
 * bounded in bytes, and builds a generated article when both miss. Both kinds end as one wire
 * buffer with offsets, handed out by shared pointer. The mutex covers only the cache and the file
 * checksums, so loadSpool, addGroup and addPosting must be finished before other threads call
 * find.
 */
#include "ArticleStore.h"

#include "TextUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char *kDefaultGroup = "alt.binaries.zendrik.test";

// Appends text to out as CR LF lines, doubling a leading dot of each line.
// A final line without a line end gets one.
void appendStuffedLines(std::string_view text, std::string &out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) {
      end = text.size();
    }
    // LF and CR LF input both leave as CR LF: ".x\n" becomes "..x\r\n". Only one CR is dropped per
    // line.
    if (end > start && text[end - 1] == '\r') {
      --end;
    }
    if (end > start && text[start] == '.') {
      out += '.';
    }
    out.append(text.data() + start, end - start);
    out += "\r\n";
    start = next;
  }
}

} // namespace

// Returns the first matching header, unfolded: "Subject: a" followed by a line "\tb" gives "a b".
// A missing header and one without a value both give an empty string.
std::string Article::header(std::string_view name) const {
  const std::string_view text = head();
  std::string value;
  bool inHeader = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    // On a last line without CR LF this lands past the end of text, which ends the loop.
    start = end + 2;
    if (!line.empty() && line[0] == '.') {
      line.remove_prefix(1); // undo the stuffing
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (inHeader) {
        value += ' ';
        value += trim(line);
      }
      continue;
    }
    if (inHeader) {
      return value;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && equalsNoCase(line.substr(0, colon), name)) {
      inHeader = true;
      value = std::string(trim(line.substr(colon + 1)));
    }
  }
  return value;
}

std::size_t Article::bodyLines() const {
  const std::string_view text = body();
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // body() includes the closing ".\r\n", which adds one line feed: a two-line body counts 3 and
  // returns 2.
  return lines > 0 ? lines - 1 : 0; // without the terminator
}

std::shared_ptr<Article> ArticleStore::makeArticle(std::string_view head, std::string_view body) {
  auto article = std::make_shared<Article>();
  // The extra bytes are an allowance for added CRs, dots and the two fixed endings; a body that
  // needs more only makes the string grow.
  article->wire.reserve(head.size() + body.size() + body.size() / 64 + 16);
  appendStuffedLines(head, article->wire);
  // Taken before the empty line is appended, so head() stops after the last header's CR LF.
  article->headLength = article->wire.size();
  article->wire += "\r\n";
  article->bodyOffset = article->wire.size();
  appendStuffedLines(body, article->wire);
  article->wire += ".\r\n";
  // header() reads through head(), so wire and headLength must be set by now. The brackets are
  // stripped because find looks ids up without them.
  std::string id = article->header("Message-ID");
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
    id = id.substr(1, id.size() - 2);
  }
  article->messageId = id;
  return article;
}

bool ArticleStore::loadSpool(const std::string &dir, std::string &error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  // A directory that cannot be opened gives an empty loop and sets ec, so the failure shows up
  // here.
  if (ec) {
    error = "cannot read spool " + dir + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified, and an article's number is its position in ids; sorting keeps
  // the numbers the same from run to run.
  std::sort(files.begin(), files.end());
  for (const fs::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // The header ends at the first empty line (CR LF or LF).
    std::size_t split = std::string::npos;
    // Without an empty line both defaults stay: the whole file is header and the body is empty.
    std::size_t bodyStart = text.size();
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) {
        break;
      }
      // The CR is not counted: for an empty line "\r\n" end - pos is 1, less 1 gives 0.
      const std::size_t length = end - pos - (end > pos && text[end - 1] == '\r' ? 1 : 0);
      if (length == 0) {
        split = pos;
        bodyStart = end + 1;
        break;
      }
      pos = end + 1;
    }
    const std::string_view all(text);
    const std::shared_ptr<Article> article =
        makeArticle(all.substr(0, split == std::string::npos ? text.size() : split),
                    all.substr(std::min(bodyStart, text.size())));
    if (article->messageId.empty()) {
      error = "no Message-ID in " + file.string();
      return false;
    }
    const std::string newsgroups = article->header("Newsgroups");
    for (std::string_view name : splitWords(newsgroups)) {
      // For "a,b" the pieces start at 0 and 2, then start becomes 4, past the size of 3, and the
      // loop ends. A cross-posted article is listed in each group but stored once.
      for (std::size_t start = 0; start <= name.size();) {
        std::size_t comma = name.find(',', start);
        if (comma == std::string_view::npos) {
          comma = name.size();
        }
        const std::string one(trim(name.substr(start, comma - start)));
        if (!one.empty()) {
          addGroup(one, 1);
          m_groups[one].ids.push_back(article->messageId);
        }
        start = comma + 1;
      }
    }
    // When two files share a Message-ID, the one sorted last is served.
    m_spool[article->messageId] = article;
  }
  return true;
}

// An existing group is left as it is, so the first call fixes its starting number. A group that
// should not start at 1 has to be added before loadSpool or addPosting names it.
void ArticleStore::addGroup(const std::string &name, std::uint64_t first) {
  auto [it, added] = m_groups.try_emplace(name);
  if (added) {
    it->second.name = name;
    it->second.first = first;
  }
}

void ArticleStore::addPosting(const testsupport::GeneratedPosting &posting,
                              const std::string &group) {
  const std::string name = group.empty() ? kDefaultGroup : group;
  addGroup(name, 1);
  // Parts count from 1, and their order sets the article numbers. Only ids are recorded here; no
  // article is built until find asks for it.
  for (std::uint32_t n = 1; n <= posting.partCount(); ++n) {
    const std::string id = posting.messageId(n);
    m_groups[name].ids.push_back(id);
    m_generatedGroup[id] = name;
  }
}

const Group *ArticleStore::group(std::string_view name) const {
  const auto it = m_groups.find(std::string(name));
  return it == m_groups.end() ? nullptr : &it->second;
}

std::shared_ptr<const Article> ArticleStore::find(std::string_view messageId) {
  if (messageId.size() >= 2 && messageId.front() == '<' && messageId.back() == '>') {
    messageId = messageId.substr(1, messageId.size() - 2);
  }
  const std::string id(messageId);
  if (const auto it = m_spool.find(id); it != m_spool.end()) {
    return it->second;
  }
  // The id alone describes the part, so a generated article is found even when no addPosting
  // listed it; generate then uses the default group.
  const std::optional<testsupport::GeneratedPart> part = testsupport::parseGeneratedMessageId(id);
  if (!part) {
    return nullptr;
  }
  {
    std::lock_guard lock(m_cacheMutex);
    if (const auto it = m_cache.find(id); it != m_cache.end()) {
      // splice moves the list node without invalidating iterators, so those kept in m_cache stay
      // usable.
      m_lru.splice(m_lru.begin(), m_lru, it->second);
      return *it->second;
    }
  }
  // Built without the lock, because fileCrc takes the same non-recursive mutex. Two threads may
  // build the same article at once; the count check below keeps just one in the cache.
  std::shared_ptr<const Article> article = generate(*part);
  std::lock_guard lock(m_cacheMutex);
  // An article larger than the whole limit is returned uncached, as inserting it would empty the
  // cache.
  if (m_cache.count(id) == 0 && article->wire.size() <= m_cacheLimit) {
    m_lru.push_front(article);
    m_cache[id] = m_lru.begin();
    m_cacheBytes += article->wire.size();
    // With a limit of 100 and articles of 60 and 30, adding 40 makes 130; dropping the oldest, 60,
    // leaves 70. Size and id are read from back() before it is popped, and a caller still holding
    // an evicted article keeps it alive.
    while (m_cacheBytes > m_cacheLimit && !m_lru.empty()) {
      m_cacheBytes -= m_lru.back()->wire.size();
      m_cache.erase(m_lru.back()->messageId);
      m_lru.pop_back();
    }
  }
  return article;
}

// Computes the checksum over the whole file once per seed and size, since every part of a posting
// needs it. The work is done unlocked, so two threads may both compute it and store the same
// value.
std::uint32_t ArticleStore::fileCrc(const testsupport::GeneratedPosting &posting) {
  const auto key = std::make_pair(posting.seed, posting.fileSize);
  {
    std::lock_guard lock(m_cacheMutex);
    if (const auto it = m_fileCrcs.find(key); it != m_fileCrcs.end()) {
      return it->second;
    }
  }
  const std::uint32_t crc = testsupport::generatedCrc32(posting.seed, 0, posting.fileSize);
  std::lock_guard lock(m_cacheMutex);
  m_fileCrcs[key] = crc;
  return crc;
}

std::shared_ptr<const Article> ArticleStore::generate(const testsupport::GeneratedPart &part) {
  const std::string id = part.posting.messageId(part.partNumber);
  const auto groupIt = m_generatedGroup.find(id);
  const std::string group = groupIt == m_generatedGroup.end() ? kDefaultGroup : groupIt->second;
  testsupport::GeneratedArticle text =
      testsupport::buildGeneratedArticle(part, fileCrc(part.posting), group, true);
  // The body is stuffed by the encoder already: the text becomes the wire as it is.
  auto article = std::make_shared<Article>();
  article->messageId = id;
  article->headLength = text.headLength;
  // The generated text already contains the empty line after the header; the 2 skips its CR LF.
  article->bodyOffset = text.headLength + 2;
  article->wire = std::move(text.text);
  article->wire += ".\r\n";
  return article;
}
