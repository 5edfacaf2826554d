#pragma once

// Pins the local time zone to the system's zone file, once at the start
// before any thread, when TZ is not set. Without TZ the C library looks at
// /etc/localtime again (a stat) on every conversion of a local date and
// time: loading a queue of thousands of collections converts their stamps
// and ages, and a third of its time went into those looks. A change of the
// system's zone while the program runs is seen at its next start.
void pinLocalTimeZone();
