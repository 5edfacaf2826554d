// The plain driver of the normal build: runs stored inputs through one fuzz
// target, without libFuzzer.
//   zendrik_fuzz_replay TARGET FILE_OR_FOLDER...
//   zendrik_fuzz_replay --list
// Fails when a target breaks an invariant or crashes on an input (the
// program ends there, naming the input), or when it was given no input.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::map<std::string, fuzz::TargetFunction> &targets() {
  static std::map<std::string, fuzz::TargetFunction> all;
  return all;
}

// A fault put back may make an input run for ever or grow without bound:
// each input gets a minute, and the program (unless AddressSanitizer maps
// its shadow, which no such bound allows) 4 GiB of address space.
constexpr unsigned SecondsPerInput = 60;
constexpr rlim_t AddressSpace = rlim_t(4) << 30;
char g_running[4096];

void onAlarm(int) {
  static const char text[] = "fuzz replay: this input does not end: ";
  [[maybe_unused]] ssize_t n = ::write(2, text, sizeof text - 1);
  n = ::write(2, g_running, std::strlen(g_running));
  n = ::write(2, "\n", 1);
  ::_exit(1);
}

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

QStringList inputsOf(const QString &path) {
  const QFileInfo info(path);
  if (!info.isDir()) {
    return {path};
  }
  QStringList out;
  const QDir dir(path);
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    out.append(dir.filePath(name));
  }
  return out;
}

} // namespace

bool fuzz::registerTarget(const char *name, TargetFunction run) {
  return targets().emplace(name, run).second;
}

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("--list")) {
    for (const auto &target : targets()) {
      std::printf("%s\n", target.first.c_str());
    }
    return 0;
  }
  const auto target = targets().find(args.value(0).toStdString());
  if (args.size() < 2 || target == targets().end()) {
    std::fprintf(stderr, "usage: zendrik_fuzz_replay TARGET FILE_OR_FOLDER...\n");
    return 2;
  }
  if (!underAddressSanitizer()) {
    const rlimit limit{AddressSpace, AddressSpace};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  std::signal(SIGALRM, onAlarm);
  int count = 0;
  for (const QString &path : args.mid(1)) {
    for (const QString &input : inputsOf(path)) {
      const QByteArray data = fuzz::readFile(input);
      fuzz::setCurrentInput(input);
      std::snprintf(g_running, sizeof g_running, "%s", qPrintable(input));
      ::alarm(SecondsPerInput);
      // A copy of its own size, as libFuzzer gives: a read past the end is a
      // read past the allocation.
      const std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(data.size())]);
      std::memcpy(copy.get(), data.constData(), size_t(data.size()));
      target->second(copy.get(), size_t(data.size()));
      fuzz::endInput();
      ::alarm(0);
      ++count;
    }
  }
  fuzz::setCurrentInput({});
  std::printf("%d inputs through %s\n", count, target->first.c_str());
  return count > 0 ? 0 : 1;
}
