// The post-processing state file (par2info.zdk) as the PAR2 thread reads it
// at start: whatever it accepts saves to a file that reads and saves again
// to the same bytes.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "postprocess/Par2StateFile.h"
#include "postprocess/TPar2.h"

#include <QFile>

namespace {

using Sets = std::vector<std::unique_ptr<TPar2>>;

// Saves the sets to path and gives the bytes written (empty: no file).
QByteArray save(const Sets &sets, const QString &path) {
  std::vector<const TPar2 *> view;
  for (const auto &s : sets) {
    view.push_back(s.get());
  }
  fuzz::check(SavePar2InfoFile(path, view), "the state file cannot be saved");
  fuzz::check(QFile::exists(path) == !sets.empty(), "a saved state file is missing or left over");
  return fuzz::readFile(path);
}

} // namespace

ZENDRIK_FUZZ_TARGET(par2info) {
  const QString folder = fuzz::freshFolder(QStringLiteral("par2info"));
  const QString path = folder + QStringLiteral("/par2info.zdk");
  fuzz::writeFile(path, fuzz::bytes(data, size));
  Sets read;
  ReadPar2InfoFile(path, read);
  const QString savedPath = folder + QStringLiteral("/saved.zdk");
  const QByteArray once = save(read, savedPath);
  Sets again;
  fuzz::check(!QFile::exists(savedPath) || ReadPar2InfoFile(savedPath, again),
              "a state file we saved does not read");
  fuzz::check(again.size() == read.size(), "a state file we saved lost sets");
  fuzz::check(save(again, folder + QStringLiteral("/again.zdk")) == once,
              "a state file we saved reads differently");
  return 0;
}
