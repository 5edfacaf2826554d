#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// "--help" and "--version" in the GNU way: either one anywhere on the command
// line prints its text and ends the program with status 0, before any window,
// display, data folder or running program is looked at; the first of them
// wins. arguments: the program's own path first, then the arguments, as
// main() received them.
std::optional<QString> informationAnswer(const QStringList &arguments, const QString &version);

// The text of --help: the usage and every switch of the command line.
QString helpText();
// The text of --version: name and version, copyright and licence.
QString versionText(const QString &version);
