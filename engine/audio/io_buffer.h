// The io buffer: audio written to disk behind the real-time threads.
//
// Real-time: io_push is called from the audio callback or the playback
// thread; it copies one block into a preallocated ring, allocates nothing,
// takes no lock and never touches the disk. Everything else here is for the
// thread that may wait (it does the writing).
//
// One producer (io_push) and one consumer (io_flush, io_close) per buffer.
// The ring holds IO_BLOCKS - 1 blocks. When the writer falls that far
// behind, the new block is dropped rather than overwriting a slot the
// writer may be reading; the writer puts as many silent blocks in its
// place, so the file keeps its length and stays in step with the take's
// other files, and reports the overrun.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/spsc_ring.h"

constexpr int IO_BLOCKS = 200;

// A stream's status is one of these pointers, compared by address: each is
// one object for the whole program (a string literal in a header is not,
// and under the address sanitizer every file had its own).
inline constexpr char IO_OVERRUN_STATUS[] = "computer can't keep up with audio processing";
inline constexpr char IO_DISK_STATUS[] = "disk output failure";

// A slot's bytes live in IO_BUFF::blocks; the slot says what came before them.
struct IO_SLOT {
  int32_t dropped_before = 0;  // blocks dropped just before this one
};

struct IO_BUFF {
  FILE* file = nullptr;
  int block_bytes = 0;
  // The blocks' bytes, slot by slot as in `ring`: allocated by the first
  // open that needs them, then kept.
  std::vector<char> blocks;
  std::vector<char> silence;  // one block of zeros, written for dropped blocks
  SpscRing<IO_SLOT, IO_BLOCKS - 1> ring;

  // Producer only: blocks dropped since the last one that got a slot.
  int32_t pending_drops = 0;

  std::atomic<int64_t> overruns{0};        // blocks dropped, ever (producer)
  int64_t overruns_reported = 0;           // consumer
  std::atomic<const char*> status{nullptr};  // the latest failure, for the performance

  // Writer side: the file and the system's reason of its first failed
  // write (0 while none), for the message that names them.
  std::string path;
  int error = 0;
};

// Opens `path` for writing with blocks of `block_bytes`. False (after
// "vcode couldn't open %s") when it cannot be created.
bool io_open(IO_BUFF* io, const std::string& path, int block_bytes);

// Before the producer starts: `bytes` zero bytes at the head of the file.
// False (with the status "disk output failure") on a short write.
bool io_write_lead(IO_BUFF* io, int64_t bytes);

// Real-time side: queues one block of `block_bytes`.
void io_push(IO_BUFF* io, const void* block);

// Writer side: writes every queued block. False after a short write.
bool io_flush(IO_BUFF* io);

// Writes one block at once, for code that is not real-time. A short write
// sets the status "disk output failure" and prints
// "output error in write_io_buff".
bool write_io_buff(IO_BUFF* io, const void* block);

// Writes the blocks still queued (a take is never silently shortened) and
// closes the file. Call it once the producer has stopped pushing, after
// joining or otherwise synchronising with that thread. False when
// anything failed to reach the file.
bool io_close(IO_BUFF* io);
