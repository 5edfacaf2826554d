#pragma once

#include "FaultTable.h"
#include "support/GeneratedPosting.h"

#include <cstdint>
#include <string>
#include <vector>

struct Account {
  std::string user;
  std::string password; // empty: AUTHINFO USER alone logs in (281)
};

struct PostingOption {
  testsupport::GeneratedPosting posting;
  std::string group;
  std::string nzbPath; // written at start when set
};

// Everything the command line and script files set (see README.md).
struct ServerConfig {
  std::string bindAddress = "127.0.0.1";
  int port = 0;          // plain NNTP; 0 picks a free port
  int tlsPort = -1;      // implicit TLS; -1 off
  int socksPort = -1;    // SOCKS4/4a responder; -1 off
  std::string socksUser; // required SOCKS user id when not empty
  std::string certFile;
  std::string keyFile;
  std::vector<Account> accounts; // none: no login needed, any AUTHINFO accepted
  std::vector<std::string> spoolDirs;
  std::vector<std::pair<std::string, std::uint64_t>> groups;
  std::vector<PostingOption> postings;
  std::vector<FaultRule> faults;
  int threads = 4;
  int maxConnections = 0; // 0: unlimited
  bool logCommands = false;
  std::string timingLog; // --timing-log FILE: request and reply times (TimingLog.h)
  std::string servedLog; // --served-log FILE: the articles sent whole (ServedLog.h)
  bool exitOnStdinEof = false;
  bool postingAllowed = true;
  std::size_t cacheBytes = std::size_t(512) << 20;
};

// Parses argv into config; false with error set on a bad option.
bool parseCommandLine(int argc, char **argv, ServerConfig &config, std::string &error);
