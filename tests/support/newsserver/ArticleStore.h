#pragma once

#include "support/GeneratedPosting.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One article as it goes on the wire: the dot-stuffed header lines, an empty
// line, the dot-stuffed body lines and the terminating ".\r\n". ARTICLE, HEAD
// and BODY send slices of the same buffer, so nothing is copied per request.
struct Article {
  std::string messageId; // without angle brackets
  std::string wire;
  std::size_t headLength = 0; // header lines, CR LF included
  std::size_t bodyOffset = 0; // headLength + 2

  std::string_view head() const { return std::string_view(wire).substr(0, headLength); }
  std::string_view body() const { return std::string_view(wire).substr(bodyOffset); }
  std::string header(std::string_view name) const;
  std::size_t bodyLines() const;
};

struct Group {
  std::string name;
  std::uint64_t first = 1;
  std::vector<std::string> ids; // article number first + i

  std::uint64_t last() const { return first + ids.size() - 1; }
};

// Articles by message id and by group and number: the spool loaded at start,
// and generated articles built on demand (see support/GeneratedPosting.h),
// kept in a cache bounded in bytes.
class ArticleStore {
public:
  explicit ArticleStore(std::size_t cacheBytes) : m_cacheLimit(cacheBytes) {}

  // Loads every regular file of dir (sorted by name) as one article.
  bool loadSpool(const std::string &dir, std::string &error);
  void addGroup(const std::string &name, std::uint64_t first);
  // Lists the posting's parts in group (created when needed).
  void addPosting(const testsupport::GeneratedPosting &posting, const std::string &group);

  // Thread-safe; null when there is no such article.
  std::shared_ptr<const Article> find(std::string_view messageId);
  const Group *group(std::string_view name) const;
  const std::map<std::string, Group> &groups() const { return m_groups; }

  static std::shared_ptr<Article> makeArticle(std::string_view head, std::string_view body);

private:
  std::shared_ptr<const Article> generate(const testsupport::GeneratedPart &part);
  std::uint32_t fileCrc(const testsupport::GeneratedPosting &posting);

  std::unordered_map<std::string, std::shared_ptr<const Article>> m_spool;
  std::map<std::string, Group> m_groups;
  std::unordered_map<std::string, std::string> m_generatedGroup; // id -> group

  std::mutex m_cacheMutex;
  std::size_t m_cacheLimit;
  std::size_t m_cacheBytes = 0;
  std::list<std::shared_ptr<const Article>> m_lru; // most recent first
  std::unordered_map<std::string, std::list<std::shared_ptr<const Article>>::iterator> m_cache;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> m_fileCrcs;
};
