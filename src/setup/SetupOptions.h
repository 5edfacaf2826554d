#pragma once

#include "foundation/Options.h"
#include "foundation/Tserver.h"

#include <QList>

#include <variant>

// One field of the settings record that a control of the options dialog edits.
using TOptionField = std::variant<bool TOptions::*, int TOptions::*, qint64 TOptions::*,
                                  QString TOptions::*, TWeekSchedule TOptions::*>;

// The options dialog's working copy: the settings record and the server list
// as they were when the dialog opened, and the copy its controls edit. At OK
// only the tracked fields the user changed go back into the program's record,
// so settings no control edits, and fields changed elsewhere while the dialog
// was open (a learned top speed, a "don't ask again" tick), are kept. The same
// holds for the server list as a whole.
class SetupOptions {
public:
  SetupOptions(const TOptions &options, const TMultiservers &servers);

  TOptions &edited() { return m_edited; }
  const TOptions &edited() const { return m_edited; }
  const TOptions &opened() const { return m_opened; }
  TMultiservers &servers() { return m_servers; }
  const TMultiservers &servers() const { return m_servers; }

  // A field a control edits; tracked once however often it is named.
  void track(TOptionField field);
  const QList<TOptionField> &trackedFields() const { return m_tracked; }
  // The tracked fields whose edited value differs from the opened one.
  QList<TOptionField> changedFields() const;
  bool changed(TOptionField field) const;

  // Writes the changed fields into target; returns how many.
  int mergeInto(TOptions &target) const;
  bool serversChanged() const { return m_servers != m_openedServers; }
  // Replaces target by the edited list when the dialog changed it.
  bool mergeServersInto(TMultiservers &target) const;

private:
  TOptions m_opened;
  TOptions m_edited;
  TMultiservers m_openedServers;
  TMultiservers m_servers;
  QList<TOptionField> m_tracked;
};
