/*
 * Turns program arguments into a list of actions and files, in the order given. parseCommandLine()
 * tries the forms of an argument one after another and the first match wins, so the order of its
 * tests decides what an ambiguous argument means. withAbsoluteFiles() runs the same parser on
 * single arguments to find the relative paths it has to rewrite.
 */
#include "shell/CommandLine.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {

// The whole rest must match: "/mi" and "-MI" do, "/mix" does not.
bool isSwitch(const QString &arg, const char *word) {
  return arg.size() > 1 && (arg.front() == QLatin1Char('/') || arg.front() == QLatin1Char('-')) &&
         arg.mid(1).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A Linux path starts with "/" like the switches do: one with a folder part
// after its first character, or one naming an existing file, is a path.
bool readsAsPath(const QString &arg) {
  // The search starts after the first character: "/home/a.nzb" has a second slash at 5 and is a
  // path, while "/pause" has none and is one only if such a file exists.
  return arg.indexOf(QLatin1Char('/'), 1) > 0 || QFileInfo(arg).isFile();
}

TCommandLineItem fileItem(const QString &path, const QString &options) {
  // Options rule out Zip, so "/p:a.zip" gives an Nzb item, and so does a zip name without an
  // existing file.
  const bool zip = options.isEmpty() && path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) &&
                   QFileInfo(path).isFile();
  return {zip ? TCommandLineItem::Zip : TCommandLineItem::Nzb, path, options};
}

} // namespace

bool hasInstanceSwitch(const QStringList &arguments) {
  // The first entry is skipped as the program's name; min() keeps the start within an empty list.
  return std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
                     [](const QString &arg) { return isSwitch(arg.trimmed(), "mi"); });
}

QList<TCommandLineItem> parseCommandLine(const QStringList &arguments) {
  QList<TCommandLineItem> items;
  struct Word {
    const char *text;
    TCommandLineItem::Kind kind;
  };
  static const Word prefixSwitches[] = {{"/connect", TCommandLineItem::Connect},
                                        {"/disconnect", TCommandLineItem::Disconnect},
                                        {"/pause", TCommandLineItem::Pause},
                                        {"/unpause", TCommandLineItem::Unpause}};
  static const Word wordSwitches[] = {{"-minimize", TCommandLineItem::Minimize},
                                      {"-tray", TCommandLineItem::Tray},
                                      {"/quitwhendone", TCommandLineItem::QuitWhenDone}};
  struct Prefix {
    const char *text;
    const char *options;
  };
  static const Prefix pathPrefixes[] = {{"/p:", "p"}, {"/f:", "f"}, {"/fp:", "fp"}, {"/pf:", "fp"}};

  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString arg = arguments[i].trimmed();
    if (arg.isEmpty() || isSwitch(arg, "mi")) {
      continue;
    }
    // Tested before readsAsPath(), which would take "/p:/home/a.nzb" for a path because of its
    // later slash.
    const auto prefix =
        std::find_if(std::begin(pathPrefixes), std::end(pathPrefixes), [&](auto &p) {
          return arg.startsWith(QLatin1String(p.text), Qt::CaseInsensitive);
        });
    if (prefix != std::end(pathPrefixes)) {
      const QString path = arg.mid(qsizetype(qstrlen(prefix->text)));
      if (!path.isEmpty()) {
        items.append(fileItem(path, QString::fromLatin1(prefix->options)));
      }
      continue;
    }
    // Paths come before the switches, or "/pause/a.nzb" would match the "/pause" prefix.
    if (readsAsPath(arg)) {
      items.append(fileItem(arg, QString()));
      continue;
    }
    const auto word = std::find_if(std::begin(wordSwitches), std::end(wordSwitches), [&](auto &w) {
      return arg.compare(QLatin1String(w.text), Qt::CaseInsensitive) == 0;
    });
    if (word != std::end(wordSwitches)) {
      items.append({word->kind, {}, {}});
      continue;
    }
    const auto start =
        std::find_if(std::begin(prefixSwitches), std::end(prefixSwitches), [&](auto &w) {
          return arg.startsWith(QLatin1String(w.text), Qt::CaseInsensitive);
        });
    if (start != std::end(prefixSwitches)) {
      items.append({start->kind, {}, {}});
    } else if (arg.endsWith(QLatin1String(".nzb"), Qt::CaseInsensitive)) {
      items.append(fileItem(arg, QString())); // a file that is not there: said so when queued
    }
  }
  return items;
}

QStringList withAbsoluteFiles(const QStringList &arguments, const QString &workingFolder) {
  QStringList absolute = arguments;
  const QDir folder(workingFolder);
  for (qsizetype i = 1; i < absolute.size(); ++i) {
    // The empty string fills the place of the program's name, which the parser skips.
    const QList<TCommandLineItem> items = parseCommandLine({QString(), absolute[i]});
    if (items.size() != 1 ||
        (items[0].kind != TCommandLineItem::Nzb && items[0].kind != TCommandLineItem::Zip) ||
        QDir::isAbsolutePath(items[0].path)) {
      continue;
    }
    const QString arg = absolute[i].trimmed();
    // What precedes the path is kept: "/p:a.nzb" has 8 characters and its path 5, so the first 3,
    // "/p:", go before the absolute path. With the folder /home/x the result is
    // "/p:/home/x/a.nzb".
    const QString prefix = arg.left(arg.size() - items[0].path.size());
    absolute[i] = prefix + QDir::cleanPath(folder.absoluteFilePath(items[0].path));
  }
  return absolute;
}
