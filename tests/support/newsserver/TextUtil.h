#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small text helpers of the news server.
std::vector<std::string_view> splitWords(std::string_view text);
std::string_view trim(std::string_view text);
std::string upper(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
bool parseInt(std::string_view text, long long &value);
// A command line as logged: the password of AUTHINFO PASS masked.
std::string shownCommand(std::string_view line);
// Shell-style wildcard match (RFC 3977 wildmat: '*', '?', '[...]', '[^...]'),
// with several patterns separated by ',' and a leading '!' negating one.
bool wildmat(std::string_view text, std::string_view patterns);
