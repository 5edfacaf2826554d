#include "shell/CommandLine.h"

#include <algorithm>
#include <iterator>

namespace {

bool isSwitch(const QString &arg, const char *word) {
  return arg.size() > 1 && (arg.front() == QLatin1Char('/') || arg.front() == QLatin1Char('-')) &&
         arg.mid(1).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<TCommandLineItem> parseCommandLine(const QStringList &arguments) {
  QList<TCommandLineItem> items;
  struct Prefix {
    const char *text;
    const char *options;
  };
  static const Prefix prefixes[] = {{"/fp:", "fp"}, {"/pf:", "fp"}, {"/p:", "p"}, {"/f:", "f"}};
  struct Switch {
    const char *text;
    TCommandLineItem::Kind kind;
  };
  static const Switch switches[] = {{"/connect", TCommandLineItem::Connect},
                                    {"/disconnect", TCommandLineItem::Disconnect},
                                    {"/pause", TCommandLineItem::Pause},
                                    {"/unpause", TCommandLineItem::Unpause},
                                    {"-minimize", TCommandLineItem::Minimize},
                                    {"-tray", TCommandLineItem::Tray},
                                    {"/quitwhendone", TCommandLineItem::QuitWhenDone}};
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString arg = arguments[i].trimmed();
    if (arg.isEmpty() || isSwitch(arg, "mi")) {
      continue;
    }
    const auto word = std::find_if(std::begin(switches), std::end(switches), [&](const Switch &w) {
      return arg.compare(QLatin1String(w.text), Qt::CaseInsensitive) == 0;
    });
    if (word != std::end(switches)) {
      items.append({word->kind, {}, {}});
    } else {
      TCommandLineItem item{TCommandLineItem::Nzb, arg, {}};
      for (const Prefix &p : prefixes) {
        const QLatin1String text(p.text);
        if (arg.startsWith(text, Qt::CaseInsensitive)) {
          item.path = arg.mid(text.size());
          item.jobOptions = QString::fromLatin1(p.options);
          break;
        }
      }
      if (!item.path.isEmpty()) {
        items.append(item);
      }
    }
  }
  return items;
}
