/*
 * Turns one line of text into a scripted fault and later decides, event by event, whether such a
 * fault strikes. parseFaultRule reads the kind first, then the key=value words, then checks what
 * that kind requires, so the rule it returns can be handed to add unchanged. fire walks the rules
 * in the order they were added and advances the counters kept inside them. add and fire take the
 * same mutex, because fire writes to the rules as well as reading them.
 */
#include "FaultTable.h"

#include "TextUtil.h"

namespace {

struct KindName {
  const char *name;
  FaultKind kind;
};

// A kind can be written in a rule only if it has an entry here, and the name is compared in
// exactly this lower-case form.
constexpr KindName kKinds[] = {
    {"missing", FaultKind::Missing},   {"nogroup", FaultKind::NoGroup},
    {"volume", FaultKind::Volume},     {"banner400", FaultKind::Banner400},
    {"silent", FaultKind::Silent},     {"drop", FaultKind::Drop},
    {"slow", FaultKind::Slow},         {"cut", FaultKind::Cut},
    {"corrupt", FaultKind::Corrupt},   {"respond", FaultKind::Respond},
    {"greeting", FaultKind::Greeting}, {"stall", FaultKind::Stall},
    {"longline", FaultKind::LongLine}, {"endless", FaultKind::Endless},
    {"delay", FaultKind::Delay},
};

std::string_view stripBrackets(std::string_view id) {
  // The length test comes first because front() and back() need a non-empty view.
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
    return id.substr(1, id.size() - 2);
  }
  return id;
}

// A rule's id matches the event's exactly, or by its prefix when it ends in '*'.
bool idMatches(const std::string &rule, std::string_view id) {
  // The rule "part*" compares the first 4 characters of the id with "part". A shorter id yields a
  // shorter piece and fails, while "*" alone matches every id, even an empty one.
  if (!rule.empty() && rule.back() == '*') {
    return id.substr(0, rule.size() - 1) == std::string_view(rule).substr(0, rule.size() - 1);
  }
  return rule == id;
}

} // namespace

std::optional<FaultRule> parseFaultRule(std::string_view line, std::string &error) {
  std::vector<std::string_view> words = splitWords(line);
  if (words.empty()) {
    error = "empty fault rule";
    return std::nullopt;
  }
  FaultRule rule;
  bool known = false;
  for (const KindName &k : kKinds) {
    if (words[0] == k.name) {
      rule.kind = k.kind;
      known = true;
    }
  }
  if (!known) {
    error = "unknown fault kind: " + std::string(words[0]);
    return std::nullopt;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) {
      error = "expected key=value: " + std::string(word);
      return std::nullopt;
    }
    const std::string_view key = word.substr(0, eq);
    std::string_view value = word.substr(eq + 1);
    if (key == "text") {
      // The rest of the rule, blanks included.
      const std::size_t at = static_cast<std::size_t>(value.data() - line.data());
      // The offset is valid because the words are views into line, not copies. As the loop ends
      // here, text= must be the last key: in "text=200 hi ms=5" the ms=5 belongs to the text.
      rule.text = std::string(trim(line.substr(at)));
      if (rule.kind == FaultKind::Respond) {
        // "\n" in an answer is a line break: a scripted multi-line reply.
        for (std::size_t n = rule.text.find("\\n"); n != std::string::npos;
             n = rule.text.find("\\n", n + 2)) {
          // Two characters replace two, so the search resumes just past the new line break.
          rule.text.replace(n, 2, "\r\n");
        }
      }
      break;
    }
    long long number = 0;
    // The keys with textual values ignore this result. The test that follows them rejects a
    // non-numeric or negative value for every remaining key, so an unknown key with such a value
    // is reported as a bad number.
    const bool numeric = parseInt(value, number);
    if (key == "id") {
      rule.id = std::string(stripBrackets(value));
    } else if (key == "group") {
      rule.group = std::string(value);
    } else if (key == "cmd") {
      rule.command = upper(value);
    } else if (key == "at") {
      if (value != "user" && value != "pass") {
        error = "at= must be user or pass";
        return std::nullopt;
      }
      rule.command = upper(value);
    } else if (!numeric || number < 0) {
      error = "expected a number: " + std::string(word);
      return std::nullopt;
    } else if (key == "conn") {
      rule.conn = static_cast<int>(number);
    } else if (key == "skip") {
      rule.skip = number;
    } else if (key == "times") {
      rule.times = number;
    } else if (key == "after") {
      rule.after = number;
    } else if (key == "bytes") {
      rule.bytes = number;
    } else if (key == "rate") {
      rule.rate = number;
    } else if (key == "ms") {
      rule.ms = number;
    } else if (key == "code") {
      rule.code = static_cast<int>(number);
    } else {
      error = "unknown key: " + std::string(key);
      return std::nullopt;
    }
  }
  // What a kind requires is tested after the loop because the keys may come in any order.
  if (rule.kind == FaultKind::Slow && rule.rate <= 0) {
    error = "slow needs rate=BYTES_PER_SECOND";
    return std::nullopt;
  }
  if (rule.kind == FaultKind::Delay && rule.ms <= 0) {
    error = "delay needs ms=MILLISECONDS";
    return std::nullopt;
  }
  if (rule.kind == FaultKind::Respond && (rule.command.empty() || rule.text.empty())) {
    error = "respond needs cmd= and text=";
    return std::nullopt;
  }
  if (rule.kind == FaultKind::Greeting && rule.text.empty()) {
    error = "greeting needs text=";
    return std::nullopt;
  }
  if ((rule.kind == FaultKind::Stall || rule.kind == FaultKind::LongLine) && rule.bytes <= 0) {
    error = "stall and longline need bytes=N";
    return std::nullopt;
  }
  // Login events carry USER or PASS as their command. An empty command here would match both
  // steps.
  if (rule.kind == FaultKind::Volume && rule.command.empty()) {
    rule.command = "USER";
  }
  if (rule.kind == FaultKind::Corrupt && rule.bytes == 0) {
    rule.bytes = 1;
  }
  return rule;
}

void FaultTable::add(FaultRule rule) {
  std::lock_guard lock(m_mutex);
  m_rules.push_back(std::move(rule));
}

std::optional<FaultRule> FaultTable::fire(FaultKind kind, const FaultEvent &event) {
  std::lock_guard lock(m_mutex);
  for (FaultRule &rule : m_rules) {
    // A field left at 0 or empty accepts any event. One that is set must match, so a rule with
    // group= stays quiet for events that carry no group.
    if (rule.kind != kind || (rule.conn != 0 && rule.conn != event.conn) ||
        (!rule.id.empty() && !idMatches(rule.id, stripBrackets(event.id))) ||
        (!rule.group.empty() && rule.group != event.group) ||
        (!rule.command.empty() && rule.command != event.command)) {
      continue;
    }
    // With skip=1 times=2, the first match passes, the second and third fire, and the fourth
    // passes again. A rule that lets an event pass does not end the search: a later rule may still
    // fire. Rules after the one that fires do not count the event.
    ++rule.seen;
    if (rule.seen <= rule.skip || (rule.times >= 0 && rule.fired >= rule.times)) {
      continue;
    }
    ++rule.fired;
    return rule;
  }
  return std::nullopt;
}
