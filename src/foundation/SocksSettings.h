#pragma once

#include <QString>

// The SOCKS proxy a news connection goes through.
struct TSocksSettings {
  enum class Level { Socks4, Socks4a, Socks5 };
  bool Enabled = false;
  QString Address;
  quint16 Port = 0;
  Level SocksLevel = Level::Socks4;
  bool Auth = false;
  QString UserName;
  QString Password;
};
