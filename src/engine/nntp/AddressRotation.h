#pragma once

#include <QHostAddress>
#include <QList>

// A download worker's turn through the addresses of its server's name: after
// a failed connection the next attempt takes the next address, past the last
// one it starts again at the first, and a lookup that answers a different
// list starts again at its first address.
class TAddressRotation {
public:
  // The address to connect to now, given the lookup's answer.
  QHostAddress choose(const QList<QHostAddress> &resolved) {
    if (m_index >= m_addresses.size() || m_addresses != resolved) {
      m_addresses = resolved;
      m_index = 0;
    }
    return m_addresses.value(m_index);
  }
  // The connection to the chosen address failed.
  void advance() { ++m_index; }
  void reset() {
    m_addresses.clear();
    m_index = 0;
  }

private:
  QList<QHostAddress> m_addresses;
  qsizetype m_index = 0;
};
