#pragma once

#include <QtGlobal>

// The read sizes of an NNTP connection's receive path.
namespace nntpread {

// One read takes at most ReadChunk bytes, so the receive buffer of a busy
// connection stays near ReadChunk plus one partial line; the kernel's socket
// buffer (SocketReceiveBuffer) keeps a fast peer streaming between reads.
// Each connection holds its buffer: 256 KiB cost no less CPU per byte than
// 128 KiB (a 1 GB posting at 8 connections), only 1 MiB more memory.
inline constexpr qint64 ReadChunk = 128 * 1024;
inline constexpr qint64 MinReadChunk = 64 * 1024;
inline constexpr int SocketReceiveBuffer = 4 << 20;
inline constexpr qint64 PausedReadBuffer = 64 * 1024;
// A socket with a buffer of its own (TLS, a Qt proxy) holds at most this much
// that was received but not read yet.
inline constexpr qint64 BufferedReadLimit = 1 << 20;

} // namespace nntpread
