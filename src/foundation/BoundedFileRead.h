#pragma once

#include <QByteArray>
#include <QIODevice>

// Reads up to Limit bytes from Device's position. The buffer grows with what
// the device holds, never to Limit itself: a generous bound (hundreds of MB
// for a file that is a few KB) reserves nothing, so it cannot fail where the
// address space or the commit limit is tight. Pass the bound plus one to
// tell a file at the bound from one beyond it.
QByteArray readAtMost(QIODevice &Device, qint64 Limit);
