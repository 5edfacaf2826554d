#pragma once

// For a QProcess's child process modifier, between fork and exec: the child
// is killed when the thread that started it ends with the program (a crash,
// kill -9), so that a tool the program started (par2, unrar) never goes on
// writing into files that the next start takes up again. Only calls that are
// safe after fork.
void EndWithParent();
