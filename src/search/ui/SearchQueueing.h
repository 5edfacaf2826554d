#pragma once

#include "search/SearchNzbRoad.h"
#include "search/ui/SearchTabHost.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

class QLabel;
class QWidget;

// The road of a chosen result into the queue, as every search tab takes it.
namespace SearchQueueing {

// An add of this tag may start: "Play NZB" (tag 4) waits while a
// collection plays (its shortcut acts without the popup that disables it).
bool mayAdd(const SearchTabHost &host, int tag);

// The naming of an add: for a password-protected result first the warning
// that no refund is given (only Ignore goes on), then the enter-name dialog
// (PromptForName) or the automatic naming. Empty when the user stopped it.
std::optional<SearchNzbNaming> name(const SearchTabHost &host, const QString &subject,
                                    bool passwordProtected, int tag, QWidget *parent);

// Saves a fetched NZB and queues it; a refusal goes to the status label and
// the log. logPrefix: "[Service] ".
void queueFetched(const SearchTabHost &host, const QByteArray &page, const SearchNzbNaming &naming,
                  const QUrl &url, const QString &logPrefix, QLabel *status);

} // namespace SearchQueueing
