/*
 * Shares status blocks between processes through System V shared memory. write attaches a block on
 * first use and keeps it in its slot, while the static read opens a view for one call and copies
 * the bytes out. Both accept a segment only after ownPrivateSegment has checked its owner and
 * mode. Block numbers must be 1 or 2, since the slot index is the number minus one.
 */
#include "shell/StatusBlocks.h"

#include "shell/DesktopEndpoints.h"
#include "shell/StatusBlockLayout.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

int blockSize(int block) {
  return block == 2 ? StatusBlockLayout::Block2Size : StatusBlockLayout::Block1Size;
}

// The key is a file name in the shared temporary folder: anyone could have
// made a segment under it first. Only one of this user's, closed to others,
// is used. (QSharedMemory makes its System V key from the key file with
// ftok and the project id 'Q'.)
bool ownPrivateSegment(const QSharedMemory &memory, QString *error) {
  const key_t key = ::ftok(QFile::encodeName(memory.nativeKey()).constData(), 'Q');
  // Size 0 and no flags only look up the existing segment; nothing is created here.
  const int id = key == -1 ? -1 : ::shmget(key, 0, 0);
  shmid_ds state{};
  if (id == -1 || ::shmctl(id, IPC_STAT, &state) != 0) {
    *error = QStringLiteral("the status block's owner cannot be checked: ") +
             QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  const uid_t me = ::getuid();
  // Both the present owner and the creator must be this user, and the mask 0077 demands that group
  // and others have no permission bits.
  if (state.shm_perm.uid != me || state.shm_perm.cuid != me || (state.shm_perm.mode & 0077) != 0) {
    *error = QStringLiteral("the status block belongs to another user or is open to others");
    return false;
  }
  return true;
}

} // namespace

StatusBlocks::StatusBlocks(QString folder) : m_folder(std::move(folder)) {}

bool StatusBlocks::attach(int block, QString *error) {
  auto &slot = m_blocks[size_t(block - 1)];
  if (slot) {
    return true;
  }
  auto memory = std::make_unique<QSharedMemory>(DesktopEndpoints::statusBlockKey(m_folder, block));
  // Only a newly created block is zeroed; when creation fails, an existing one is attached with
  // its contents kept.
  if (memory->create(blockSize(block))) {
    std::memset(memory->data(), 0, size_t(blockSize(block)));
  } else if (!memory->attach(QSharedMemory::ReadWrite)) {
    *error = memory->errorString();
    return false;
  }
  if (!ownPrivateSegment(*memory, error)) {
    return false;
  }
  if (memory->size() < blockSize(block)) {
    *error = QStringLiteral("status block %1 is %2 bytes, not %3")
                 .arg(block)
                 .arg(memory->size())
                 .arg(blockSize(block));
    return false;
  }
  // The slot is filled only after every check has passed. On an earlier return the local object
  // detaches, and the next write tries again.
  slot = std::move(memory);
  return true;
}

bool StatusBlocks::write(int block, const QByteArray &bytes, QString *error) {
  if (m_folder.isEmpty()) {
    *error = QStringLiteral("no private folder for the status blocks");
    return false;
  }
  if (!attach(block, error)) {
    return false;
  }
  QSharedMemory &memory = *m_blocks[size_t(block - 1)];
  // Shorter input leaves the rest of the block as it was; longer input is cut at the block size.
  std::memcpy(memory.data(), bytes.constData(),
              size_t(qMin<qsizetype>(bytes.size(), blockSize(block))));
  return true;
}

QByteArray StatusBlocks::read(const QString &folder, int block, QString *error) {
  QSharedMemory memory(DesktopEndpoints::statusBlockKey(folder, block));
  if (!memory.attach(QSharedMemory::ReadOnly)) {
    *error = memory.errorString();
    return {};
  }
  if (!ownPrivateSegment(memory, error)) {
    return {};
  }
  // The bytes are copied, so the result outlives the view, which is detached on return.
  return QByteArray(static_cast<const char *>(memory.constData()),
                    qMin<qsizetype>(memory.size(), blockSize(block)));
}
