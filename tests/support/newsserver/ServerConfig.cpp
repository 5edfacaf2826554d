/*
 * Turns argv into a ServerConfig. parseCommandLine splits each argument into a name and a value
 * and hands the pair to applyOption; the lines of a script file go through the same function, so
 * both sources share one set of names and checks. Options take effect in reading order: a later
 * single setting overwrites an earlier one, while accounts, spools, groups, postings and faults
 * accumulate. The first bad option ends parsing, and what was stored before it stays in config.
 */
#include "ServerConfig.h"

#include "TextUtil.h"

#include <fstream>

namespace {

// These names take no value, so the argument after them is parsed as the next option; other names
// without '=' consume it.
bool isFlag(std::string_view name) {
  return name == "log-commands" || name == "exit-on-stdin-eof" || name == "no-posting";
}

bool parsePort(std::string_view value, int &port) {
  long long number = 0;
  if (!parseInt(value, number) || number < 0 || number > 65535) {
    return false;
  }
  port = static_cast<int>(number);
  return true;
}

bool parsePosting(std::string_view text, PostingOption &option, std::string &error) {
  for (std::string_view word : splitWords(text)) {
    const std::size_t eq = word.find('=');
    const std::string_view key = word.substr(0, eq);
    // A word without '=' makes key the whole word and value empty: a bare "name" sets an empty
    // name, a bare "size" is refused.
    const std::string_view value = eq == std::string_view::npos ? "" : word.substr(eq + 1);
    long long number = 0;
    // A value that fails here, such as size=-1 or size=10k, enters no numeric branch and ends in
    // the "bad posting field" error.
    const bool numeric = parseInt(value, number) && number >= 0;
    if (key == "seed" && numeric) {
      option.posting.seed = static_cast<std::uint64_t>(number);
    } else if (key == "size" && numeric) {
      option.posting.fileSize = static_cast<std::uint64_t>(number);
    } else if (key == "partsize" && numeric && number <= testsupport::kMaxGeneratedPartSize) {
      option.posting.partSize = static_cast<std::uint32_t>(number);
    } else if (key == "name") {
      option.posting.name = std::string(value);
    } else if (key == "group") {
      option.group = std::string(value);
    } else if (key == "nzb") {
      option.nzbPath = std::string(value);
    } else {
      error = "bad posting field: " + std::string(word);
      return false;
    }
  }
  if (!option.posting.isValid()) {
    error = "posting out of range (size 1..2^40, partsize 1..16 MiB, name [A-Za-z0-9._-])";
    return false;
  }
  return true;
}

// Declared ahead because loadScript and applyOption call each other.
bool applyOption(std::string_view name, std::string_view value, ServerConfig &config,
                 std::string &error);

bool loadScript(const std::string &path, ServerConfig &config, std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read script " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') {
      continue;
    }
    // Only the first blank splits, so the value may hold blanks: "posting size=5 name=a" gives the
    // name "posting" and the value "size=5 name=a". Names in a script carry no leading "--".
    const std::size_t blank = text.find_first_of(" \t");
    const std::string_view name = text.substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view() : trim(text.substr(blank));
    // Without this, a script that names itself would recurse without end.
    if (name == "script") {
      error = "scripts do not nest";
      return false;
    }
    if (!applyOption(name, value, config, error)) {
      return false;
    }
  }
  return true;
}

bool applyOption(std::string_view name, std::string_view value, ServerConfig &config,
                 std::string &error) {
  long long number = 0;
  const bool numeric = parseInt(value, number);
  // The condition itself stores the port, hence the empty body. When a port or one of the numeric
  // limits below fails its check, no later name matches either and the last branch reports a bad
  // option.
  if (name == "port" && parsePort(value, config.port)) {
  } else if (name == "tls-port" && parsePort(value, config.tlsPort)) {
  } else if (name == "socks-port" && parsePort(value, config.socksPort)) {
  } else if (name == "socks-user") {
    config.socksUser = std::string(value);
  } else if (name == "bind") {
    // Only loopback: this server exists for tests on this machine.
    if (value.substr(0, 4) != "127.") {
      error = "--bind accepts loopback addresses (127.x.x.x) only";
      return false;
    }
    config.bindAddress = std::string(value);
  } else if (name == "cert") {
    config.certFile = std::string(value);
  } else if (name == "key") {
    config.keyFile = std::string(value);
  } else if (name == "account") {
    const std::size_t colon = value.find(':');
    // Only the first colon splits, so "bob:a:b" has the password "a:b". "bob:" is accepted with an
    // empty password, ":x" is not.
    if (colon == 0 || colon == std::string_view::npos) {
      error = "--account needs USER:PASSWORD";
      return false;
    }
    config.accounts.push_back(
        {std::string(value.substr(0, colon)), std::string(value.substr(colon + 1))});
  } else if (name == "spool") {
    config.spoolDirs.emplace_back(value);
  } else if (name == "group") {
    const std::size_t colon = value.find(':');
    long long first = 1;
    // Without a colon the number is never parsed and first stays 1; "misc.test:100" gives 100.
    if (colon != std::string_view::npos &&
        (!parseInt(value.substr(colon + 1), first) || first < 1)) {
      error = "--group needs NAME[:FIRST]";
      return false;
    }
    config.groups.emplace_back(std::string(value.substr(0, colon)),
                               static_cast<std::uint64_t>(first));
  } else if (name == "posting") {
    PostingOption option;
    if (!parsePosting(value, option, error)) {
      return false;
    }
    config.postings.push_back(std::move(option));
  } else if (name == "fault") {
    std::optional<FaultRule> rule = parseFaultRule(value, error);
    if (!rule) {
      return false;
    }
    config.faults.push_back(std::move(*rule));
  } else if (name == "script") {
    return loadScript(std::string(value), config, error);
  } else if (name == "threads" && numeric && number >= 1 && number <= 64) {
    config.threads = static_cast<int>(number);
  } else if (name == "max-connections" && numeric && number >= 0) {
    config.maxConnections = static_cast<int>(number);
  } else if (name == "cache-mb" && numeric && number >= 0 && number <= 65536) {
    // Megabytes to bytes: 64 becomes 67108864.
    config.cacheBytes = static_cast<std::size_t>(number) << 20;
  } else if (name == "timing-log") {
    config.timingLog = std::string(value);
  } else if (name == "served-log") {
    config.servedLog = std::string(value);
  } else if (name == "log-commands") {
    config.logCommands = true;
  } else if (name == "exit-on-stdin-eof") {
    config.exitOnStdinEof = true;
  } else if (name == "no-posting") {
    config.postingAllowed = false;
  } else {
    error = "bad option --" + std::string(name) + (value.empty() ? "" : " " + std::string(value));
    return false;
  }
  return true;
}

} // namespace

bool parseCommandLine(int argc, char **argv, ServerConfig &config, std::string &error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 2) != "--") {
      error = "unexpected argument: " + std::string(arg);
      return false;
    }
    arg.remove_prefix(2);
    std::string_view name = arg;
    std::string_view value;
    // The first '=' splits, so "--posting=size=5" passes "size=5" on as the value.
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (!isFlag(name)) {
      if (i + 1 >= argc) {
        error = "--" + std::string(name) + " needs a value";
        return false;
      }
      // Advancing i keeps the loop from reading the value as an option of its own.
      value = argv[++i];
    }
    if (!applyOption(name, value, config, error)) {
      return false;
    }
  }
  // Checked after the loop so that --cert and --key may follow --tls-port or come from a script.
  if (config.tlsPort >= 0 && (config.certFile.empty() || config.keyFile.empty())) {
    error = "--tls-port needs --cert and --key";
    return false;
  }
  return true;
}
