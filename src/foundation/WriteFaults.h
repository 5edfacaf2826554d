#pragma once

#include <QString>

#include <functional>

// The program's own files that cannot be written (a full or failing disk):
// the queue, the log. Each fault is said once, on standard error and to the
// window, however often the writes are tried again meanwhile; its end is
// said once on standard error. Any thread.
//
//   ReportWriteFault("queue", "Download queue could not be saved ...");
//   ...
//   ReportWriteRecovered("queue", "Download queue saved again.");
void ReportWriteFault(const QString &what, const QString &text);
void ReportWriteRecovered(const QString &what, const QString &text);
// The window's part (a box), called on the main thread; unset: standard
// error only.
void SetWriteFaultNotice(std::function<void(const QString &text)> notice);
