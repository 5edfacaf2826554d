#pragma once

#include <QString>

// A search tab as the global search and the history clearing see it.
class SearchTarget {
public:
  virtual ~SearchTarget() = default;
  // Puts the words into the search box as typed; the box's history stays.
  virtual void setSearchWords(const QString &words) = 0;
  // The Search button is enabled: no request of the tab's own is running.
  virtual bool searchIdle() const = 0;
  // Clicks Search: the tab searches for the words of its box (and records
  // them in its history).
  virtual void startSearch() = 0;
  // Empties the search box's history list.
  virtual void clearSearchHistory() = 0;
};
