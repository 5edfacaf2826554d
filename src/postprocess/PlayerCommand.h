#pragma once

#include <QString>
#include <QStringList>

// How the player of play-while-downloading is started for a media file.
// A command with "%n" (the file's name) or "%N" (its full path) is split into
// a program and separate arguments, each placeholder put inside its own
// argument; a command without them is the program alone, given the path.
// An empty command opens the file with the desktop's handler (xdg-open), but
// only when its content is a video.
struct PlayerCommand {
  QString program;
  QStringList arguments;

  static PlayerCommand forMedia(const QString &command, const QString &mediaPath);
};

// Starts the player detached. False when nothing was started; error (when
// given) then says why.
bool StartPlayer(const QString &command, const QString &mediaPath, QString *error = nullptr);
