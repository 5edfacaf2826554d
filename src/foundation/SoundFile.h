#pragma once

#include <QString>

// The outcome of playing a sound file.
enum class SoundFilePlay {
  Started,  // a player program was started on the file (not waited for)
  NoFile,   // the file is not there: nothing is played
  NoPlayer, // no player program is installed
};

// Plays a sound file through the desktop's sound server (paplay, pw-play) or
// ALSA (aplay), the first of them found on the PATH, as a program of its own
// that is not waited for.
SoundFilePlay PlaySoundFile(const QString &file);
