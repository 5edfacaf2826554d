// The post-processing thread: its loop over jobs and commands, the commands
// of the PAR2 list, its list of sets and the calls it makes on the main
// thread.
#include "postprocess/TPar2thread.h"

#include "foundation/Log.h"
#include "foundation/PhaseMarks.h"
#include "foundation/Stream.h"
#include "postprocess/Par2ThreadServices.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/TPar2RowModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <utility>

TPar2thread::TPar2thread(Context Ctx, Par2Queues &Queues, QObject *Parent)
    : QThread(Parent), m_ctx(Ctx), m_queues(Queues) {
  if (m_ctx.Steps) {
    m_steps = m_ctx.Steps;
  } else {
    m_ownSteps = std::make_unique<TNoPostProcessSteps>();
    m_steps = m_ownSteps.get();
  }
}

TPar2thread::~TPar2thread() = default;

void TPar2thread::Terminate() {
  m_terminated = true;
  m_queues.Par2Jobs.wake(); // an idle pass ends its wait at once
}

TPar2 *TPar2thread::CurrentSet() const {
  return m_currentSet >= 0 && m_currentSet < int(m_sets.size()) ? m_sets[size_t(m_currentSet)].get()
                                                                : nullptr;
}

void TPar2thread::Sync(const std::function<void()> &Fn) {
  QObject *main = m_ctx.MainObject;
  if (!main || QThread::currentThread() == main->thread()) {
    Fn();
    return;
  }
  QMetaObject::invokeMethod(main, Fn, Qt::BlockingQueuedConnection);
}

void TPar2thread::Log(bool Detail, const QString &Text, quint8 Level) {
  logWithTag(LogTagPar2, Detail, Text, Level);
}

void TPar2thread::LogException(const QString &Message) {
  const QString folder = m_ctx.DataDir + QStringLiteral("log");
  QDir().mkpath(folder);
  QFile file(folder + QStringLiteral("/par2_exception.txt"));
  const QByteArray line = (QLatin1Char('[') + QDateTime::currentDateTime().toString() +
                           QStringLiteral("] ") + Message + QStringLiteral("\r\n"))
                              .toUtf8();
  if (!file.open(QIODevice::Append) || file.write(line) != line.size()) {
    Log(false, QStringLiteral("Error while writing log file"), 2);
  }
}

QString TPar2thread::StateFilePath() const {
  return Par2InfoPath(m_ctx.DataDir);
}

int TPar2thread::findSet(const TPar2 *Set) const {
  for (size_t i = 0; i < m_sets.size(); ++i) {
    if (m_sets[i].get() == Set) {
      return int(i);
    }
  }
  return -1;
}

int TPar2thread::findSetById(const TPar2Digest &Id, const QString &Folder) const {
  // The folder counts too: the same posting downloaded again into another
  // folder is another set, not more volumes of the old one.
  for (size_t i = 0; i < m_sets.size(); ++i) {
    if (m_sets[i]->SetId == Id && m_sets[i]->Folder == Folder) {
      return int(i);
    }
  }
  return -1;
}

int TPar2thread::addSet(std::unique_ptr<TPar2> Set) {
  Set->MayTakeName = [this, set = Set.get()](const QString &Name) {
    return m_steps->NameMayBeTaken(*this, set->CollectionId, Name);
  };
  m_sets.push_back(std::move(Set));
  emit setsChanged();
  return int(m_sets.size()) - 1;
}

void TPar2thread::removeSet(int Index) {
  if (Index >= 0 && Index < int(m_sets.size())) {
    m_sets.erase(m_sets.begin() + Index);
    if (m_currentSet == Index) {
      m_currentSet = -1;
    } else if (m_currentSet > Index) {
      --m_currentSet;
    }
    emit setsChanged();
  }
}

// --- Settings and the idle flag ---

void TPar2thread::ReadSettings() {
  Sync([this] {
    m_settings = m_ctx.Settings ? m_ctx.Settings() : TPar2Settings{};
    m_idleCopy = Par2ThreadIdle;
  });
}

void TPar2thread::setIdle(bool Idle) {
  Sync([this, Idle] {
    Par2ThreadIdle = Idle;
    m_idleCopy = Idle;
  });
  if (Idle) {
    emit idle();
  }
}

void TPar2thread::refreshBeforeItem() {
  ReadSettings();
  if (m_idleCopy) {
    setIdle(false);
  }
}

// --- The loop ---

void TPar2thread::run() {
  m_done = false;
  ReadSettings();
  if (m_settings.SavePAR2info) {
    ReadPar2Info();
  }
  while (!m_terminated) {
    const bool worked = RunPass();
    if (m_terminated) {
      break;
    }
    if (!worked && !m_idleCopy) {
      setIdle(true);
    }
    if (!worked) {
      // A job, a command of the list or Terminate() ends the wait at once;
      // the time-out only bounds a wait that nothing ends.
      m_queues.Par2Jobs.waitUntil(std::chrono::minutes(1), [this] {
        return m_terminated || m_queues.CommandsQueued.exchange(false);
      });
    }
  }
  // Jobs queued until now are still processed; commands stop at once. The
  // state is saved before them and after each: the shut-down waits for them
  // only so long, and a wait given up then loses only the job under way.
  const auto saveState = [this] {
    if (m_settings.SavePAR2info) {
      SavePar2Info();
    }
  };
  saveState();
  while (auto job = m_queues.Par2Jobs.takeFirst()) {
    try {
      refreshBeforeItem();
      ProcessJob(*job);
      reportAfterJob(*job);
    } catch (const std::exception &e) {
      LogException(QString::fromUtf8(e.what()));
    }
    saveState();
  }
  m_sets.clear();
  m_done = true;
}

bool TPar2thread::RunPass() {
  bool worked = false;
  try {
    while (!m_terminated) {
      if (m_queues.Par2Commands.isEmpty()) {
        break;
      }
      refreshBeforeItem();
      const auto command = m_queues.Par2Commands.takeFirst();
      if (!command) {
        break;
      }
      worked = true;
      if (*command) {
        ProcessCommand(**command);
      }
    }
    while (!m_queues.Par2Jobs.isEmpty()) {
      refreshBeforeItem();
      const auto job = m_queues.Par2Jobs.takeFirst();
      if (!job) {
        break;
      }
      worked = true;
      markPhase("par2-job-begin");
      ProcessJob(*job);
      reportAfterJob(*job);
      markPhase("par2-job-end");
    }
  } catch (const std::exception &e) {
    // The item is lost (it left its list); the rest waits for the next pass.
    LogException(QString::fromUtf8(e.what()));
    worked = true;
  }
  return worked;
}

// --- Commands ---

void TPar2thread::ProcessCommand(const TPar2Command &Command) {
  if (Command.Command == TPar2Command::MoveFolder && Command.FolderMove) {
    moveFolder(*Command.FolderMove);
    return;
  }
  if (Command.Command == TPar2Command::TakeUpSteps) {
    takeUpSteps();
    return;
  }
  m_currentSet = findSet(Command.Par2Set);
  TPar2 *set = CurrentSet();
  if (!set) {
    return; // the set is gone: nothing to act on
  }
  switch (Command.Command) {
  case TPar2Command::Delete:
    Sync([this, set] {
      if (m_ctx.Rows) {
        if (TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
          m_ctx.Rows->RemoveSetRow(row);
        }
      }
    });
    removeSet(m_currentSet);
    break;
  case TPar2Command::Repair:
    if (!set->IsSfv) {
      Log(false, QStringLiteral("Repairing ") + set->SetFileName, 0);
      MarkRepairing();
      repairCurrentSet(false);
    }
    break;
  case TPar2Command::Unrar:
    m_current.DeleteArchives = set->DeleteArchives;
    m_current.ExecuteCommand = set->ExecuteCommand;
    extractSet(*set);
    break;
  case TPar2Command::SetUnrarFolder:
    Sync([this, set] {
      if (m_ctx.Rows) {
        if (const TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
          set->UnrarDir = row->UnrarDir;
        }
      }
    });
    break;
  case TPar2Command::SetPassword:
    Sync([this, set] {
      if (m_ctx.Rows) {
        if (const TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
          set->Password = row->Password;
        }
      }
    });
    break;
  default:
    break;
  }
}
