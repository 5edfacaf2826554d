/*
 * Turns the record's flat proxy fields into the nested SOCKS settings; members not assigned here
 * keep the defaults of their struct.
 */
#include "foundation/ConnectionSettings.h"

#include "foundation/Options.h"

TConnectionSettings TConnectionSettings::fromOptions(const TOptions &o) {
  TConnectionSettings s;
  s.ConnectionRetryDelay = o.ConnectionRetryDelay;
  s.ConnectionTimeout = o.ConnectionTimeout;
  s.XPATConnectionTimeout = o.XPATConnectionTimeout;
  s.ConnectedWhileIdle = o.ConnectedWhileIdle;
  s.Socks.Enabled = o.Proxy_enabled;
  s.Socks.Address = o.Proxy_address;
  // Blanks around the number are dropped; text that isn't a number gives port 0.
  s.Socks.Port = quint16(o.Proxy_port.trimmed().toUInt());
  switch (o.Proxy_level) {
  case 1:
    s.Socks.SocksLevel = TSocksSettings::Level::Socks4a;
    break;
  case 2:
    s.Socks.SocksLevel = TSocksSettings::Level::Socks5;
    break;
  // Every level but 1 and 2 ends up as SOCKS4.
  default:
    s.Socks.SocksLevel = TSocksSettings::Level::Socks4;
    break;
  }
  s.Socks.Auth = o.Proxy_auth;
  s.Socks.UserName = o.Proxy_username;
  s.Socks.Password = o.Proxy_password;
  return s;
}
