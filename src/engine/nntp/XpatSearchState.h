#pragma once

// The running count of matches of the XPAT search, read by the hand-out and the
// XPAT tab. Guarded by the lock of the XoverJobs queue.
extern int XPATMatchTotal;
