#pragma once

#include "ArticleStore.h"
#include "FaultTable.h"
#include "ServedLog.h"
#include "ServerConfig.h"
#include "TimingLog.h"

#include <atomic>
#include <mutex>
#include <string_view>

// What every thread of the server shares: the settings, the articles, the
// fault rules, the connection counters and the report lines on stdout.
class ServerContext {
public:
  explicit ServerContext(const ServerConfig &config) : config(config), store(config.cacheBytes) {}

  // Writes one report line to stdout at once (tests read it through a pipe).
  void report(std::string_view line);

  const ServerConfig &config;
  ArticleStore store;
  FaultTable faults;
  TimingLog timing;
  ServedLog served;
  std::atomic<int> acceptedConnections{0};
  std::atomic<int> activeConnections{0};

private:
  std::mutex m_reportMutex;
};
