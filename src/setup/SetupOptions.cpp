/*
 * Compares an opened and an edited copy to find what the user changed, and writes just that back.
 * Fields are member pointers in a variant, so a single visitor serves every type. changed()
 * answers for any field, but changedFields() and mergeInto() see only those passed to track().
 */
#include "setup/SetupOptions.h"

SetupOptions::SetupOptions(const TOptions &options, const TMultiservers &servers)
    : m_opened(options), m_edited(options), m_openedServers(servers), m_servers(servers) {}

void SetupOptions::track(TOptionField field) {
  if (!m_tracked.contains(field)) {
    m_tracked.append(field);
  }
}

bool SetupOptions::changed(TOptionField field) const {
  // A value changed and then set back compares equal, so it is not written.
  return std::visit([this](auto member) { return m_edited.*member != m_opened.*member; }, field);
}

QList<TOptionField> SetupOptions::changedFields() const {
  QList<TOptionField> fields;
  for (const TOptionField &field : m_tracked) {
    if (changed(field)) {
      fields.append(field);
    }
  }
  return fields;
}

int SetupOptions::mergeInto(TOptions &target) const {
  const QList<TOptionField> fields = changedFields();
  for (const TOptionField &field : fields) {
    std::visit([this, &target](auto member) { target.*member = m_edited.*member; }, field);
  }
  return int(fields.size());
}

bool SetupOptions::mergeServersInto(TMultiservers &target) const {
  if (!serversChanged()) {
    return false;
  }
  // The list is replaced whole, not merged server by server.
  target = m_servers;
  return true;
}
