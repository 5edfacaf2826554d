#include "engine/decode/Md5Lanes.h"

#include "engine/decode/Md5Compress.h"
#include "engine/decode/Md5Context.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Bytes of each stream per round: a stream that gets bytes meanwhile joins
// the lanes at the next round.
constexpr size_t RoundBlocks = (128 << 10) / 64;

} // namespace

class TMd5Lanes::TStream {
public:
  // The writer's side, under the lock.
  std::deque<TBlock> Pending;
  std::vector<QByteArray> Free;
  bool Finish = false;
  bool Restart = false;
  QByteArray Digest;
  std::condition_variable Changed; // the writer waits on it
  // The digest's side: the block being digested and how far. While InHand
  // the helper thread works on it without the lock.
  TMd5Context Ctx;
  TBlock Current;
  qsizetype At = 0;
  bool Holding = false;
  bool InHand = false;
  bool Closing = false;
};

TMd5Lanes::TMd5Lanes(int Helpers, int Width) : m_width(size_t(std::clamp(Width, 1, MaxWidth))) {
  for (int i = 0; i < std::max(1, Helpers); ++i)
    m_helpers.emplace_back([this] { run(); });
}

TMd5Lanes::~TMd5Lanes() {
  {
    std::lock_guard guard(m_lock);
    m_quit = true;
    m_work.notify_all();
  }
  for (std::thread &helper : m_helpers)
    helper.join();
}

TMd5Lanes::TStream *TMd5Lanes::open() {
  std::lock_guard guard(m_lock);
  m_streams.push_back(std::make_unique<TStream>());
  return m_streams.back().get();
}

void TMd5Lanes::close(TStream *Stream) {
  std::unique_lock lock(m_lock);
  Stream->Closing = true;
  Stream->Changed.wait(lock, [&] { return !Stream->InHand; });
  std::erase_if(m_streams, [&](const std::unique_ptr<TStream> &s) { return s.get() == Stream; });
}

void TMd5Lanes::push(TStream &Stream, TBlock Block) {
  std::unique_lock lock(m_lock);
  Stream.Changed.wait(lock, [&] { return Stream.Pending.size() < MaxPendingBlocks; });
  Stream.Pending.push_back(std::move(Block));
  // A helper in a round gathers again when it ends; another one is woken
  // only for work it would not leave waiting (a pair, or with none in a round).
  if (m_inRound == 0 || waitingStreams() >= 2)
    m_work.notify_one();
}

size_t TMd5Lanes::waitingStreams() const {
  size_t n = 0;
  for (const auto &s : m_streams)
    n += !s->InHand && (s->Holding || !s->Pending.empty());
  return n;
}

void TMd5Lanes::waitForRoom(TStream &Stream) {
  std::unique_lock lock(m_lock);
  Stream.Changed.wait(lock, [&] { return Stream.Pending.size() < MaxPendingBlocks; });
}

bool TMd5Lanes::hasRoom(TStream &Stream) {
  std::lock_guard guard(m_lock);
  return Stream.Pending.size() < MaxPendingBlocks;
}

QByteArray TMd5Lanes::reuse(TStream &Stream, qsizetype AtLeast) {
  std::lock_guard guard(m_lock);
  for (auto it = Stream.Free.begin(); it != Stream.Free.end(); ++it) {
    // A block digested may still be read by its writer.
    if (it->size() >= AtLeast && it->isDetached()) {
      std::atomic_thread_fence(std::memory_order_acquire);
      QByteArray b = std::move(*it);
      Stream.Free.erase(it);
      return b;
    }
  }
  return QByteArray();
}

QByteArray TMd5Lanes::finish(TStream &Stream) {
  std::unique_lock lock(m_lock);
  Stream.Finish = true;
  m_work.notify_one();
  Stream.Changed.wait(lock, [&] { return !Stream.Finish; });
  return std::exchange(Stream.Digest, QByteArray());
}

void TMd5Lanes::reset(TStream &Stream) {
  std::unique_lock lock(m_lock);
  Stream.Restart = true;
  m_work.notify_one();
  Stream.Changed.wait(lock, [&] { return !Stream.Restart; });
}

size_t TMd5Lanes::sharedRounds() const {
  std::lock_guard guard(m_lock);
  return m_sharedRounds;
}

size_t TMd5Lanes::soloRounds() const {
  std::lock_guard guard(m_lock);
  return m_soloRounds;
}

size_t TMd5Lanes::soloRoundsBesideOthers() const {
  std::lock_guard guard(m_lock);
  return m_soloBesideRounds;
}

void TMd5Lanes::serveControls() {
  for (const auto &s : m_streams) {
    if (s->InHand)
      continue;
    if (s->Restart) {
      for (TBlock &b : s->Pending)
        s->Free.push_back(std::move(b.Bytes));
      s->Pending.clear();
      if (s->Holding)
        s->Free.push_back(std::move(s->Current.Bytes));
      s->Holding = false;
      s->Ctx.reset();
      s->Restart = false;
      s->Changed.notify_one();
    }
    if (s->Finish && !s->Holding && s->Pending.empty()) {
      s->Digest = s->Ctx.finish();
      s->Finish = false;
      s->Changed.notify_one();
    }
  }
}

std::vector<TMd5Lanes::TStream *> TMd5Lanes::gather() {
  std::vector<TStream *> active;
  const size_t count = m_streams.size();
  for (size_t k = 0; k < count && active.size() < m_width; ++k) {
    TStream &s = *m_streams[(m_next + k) % count];
    if (s.Restart || s.InHand)
      continue;
    if (!s.Holding && !s.Pending.empty()) {
      s.Current = std::move(s.Pending.front());
      s.Pending.pop_front();
      s.At = 0;
      s.Holding = true;
      s.Changed.notify_one(); // room for the writer
    }
    if (s.Holding) {
      s.InHand = true;
      active.push_back(&s);
    }
  }
  // More streams than lanes take turns.
  m_next = count > 0 ? (m_next + 1) % count : 0;
  return active;
}

void TMd5Lanes::digest(const std::vector<TStream *> &Active, size_t &Shared, size_t &Solo) {
  const auto at = [](TStream *s) {
    return reinterpret_cast<const unsigned char *>(s->Current.Bytes.constData()) + s->At;
  };
  const auto left = [](TStream *s) { return size_t(s->Current.Used - s->At); };
  std::vector<TStream *> lanes;
  for (TStream *s : Active) {
    if (!s->Ctx.aligned()) {
      const size_t n = std::min(left(s), s->Ctx.toAlign());
      s->Ctx.update(at(s), n);
      s->At += qsizetype(n);
    }
    if (left(s) >= 64)
      lanes.push_back(s);
  }
  size_t blocks = RoundBlocks;
  for (TStream *s : lanes)
    blocks = std::min(blocks, left(s) / 64);
  if (lanes.size() == 1) {
    lanes.front()->Ctx.update(at(lanes.front()), blocks * 64);
    ++Solo;
  } else if (lanes.size() > 1) {
    md5compress::TState *states[MaxWidth];
    const unsigned char *data[MaxWidth];
    for (size_t i = 0; i < lanes.size(); ++i) {
      states[i] = &lanes[i]->Ctx.state();
      data[i] = at(lanes[i]);
    }
    md5compress::lanes(states, data, int(lanes.size()), blocks);
    for (TStream *s : lanes)
      s->Ctx.advance(blocks);
    ++Shared;
  }
  for (TStream *s : lanes)
    s->At += qsizetype(blocks * 64);
  // A tail shorter than a block waits in the context for the next block.
  for (TStream *s : Active) {
    if (left(s) < 64) {
      s->Ctx.update(at(s), left(s));
      s->At = s->Current.Used;
    }
  }
}

void TMd5Lanes::run() {
  std::unique_lock lock(m_lock);
  for (;;) {
    serveControls();
    std::vector<TStream *> active = gather();
    // A stream digested alone costs a core as much as a pair of them: while
    // another helper is in a round, a lone stream waits to join a pair when
    // that round ends (a round is short) instead of taking a core of its own.
    if (active.size() == 1 && m_inRound > 0) {
      active.front()->InHand = false;
      active.clear();
    }
    if (active.empty()) {
      if (m_quit)
        return;
      m_work.wait(lock);
      continue;
    }
    size_t shared = 0, solo = 0;
    if (active.size() == 1 && m_inRound > 0)
      ++m_soloBesideRounds;
    ++m_inRound;
    lock.unlock();
    digest(active, shared, solo);
    lock.lock();
    --m_inRound;
    m_sharedRounds += shared;
    m_soloRounds += solo;
    for (TStream *s : active) {
      s->InHand = false;
      if (s->At == s->Current.Used) {
        s->Free.push_back(std::move(s->Current.Bytes));
        s->Holding = false;
      }
      if (s->Closing)
        s->Changed.notify_one();
    }
  }
}
