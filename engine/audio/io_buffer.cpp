#include "engine/audio/io_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

namespace {

int next_slot(int slot) { return slot + 1 == IO_BLOCKS ? 0 : slot + 1; }

// `blocks` blocks in one write (the file is unbuffered: one system call).
bool write_blocks(IO_BUFF* io, const void* data, int blocks) {
  const size_t bytes = static_cast<size_t>(io->block_bytes) * blocks;
  if (std::fwrite(data, 1, bytes, io->file) == bytes) return true;
  io->status.store(IO_DISK_STATUS, std::memory_order_relaxed);
  log_line("output error in write_io_buff");
  if (io->error == 0) {
    io->error = errno ? errno : EIO;
    log_line("couldn't write %s: %s", io->path.c_str(), std::strerror(io->error));
  }
  return false;
}

bool write_block(IO_BUFF* io, const void* data) { return write_blocks(io, data, 1); }

bool write_silence(IO_BUFF* io, int32_t blocks) {
  bool ok = true;
  for (int32_t i = 0; i < blocks; ++i) ok = write_block(io, io->silence.data()) && ok;
  return ok;
}

void report_overruns(IO_BUFF* io) {
  int64_t total = io->overruns.load(std::memory_order_relaxed);
  if (total == io->overruns_reported) return;
  // The real-time side cannot log; the writer says it for it.
  log_line("output audio not written in time");
  io->overruns_reported = total;
}

}  // namespace

bool io_open(IO_BUFF* io, const std::string& path, int block_bytes) {
  if (io->file) io_close(io);
  // Never through a link: a link planted under a take's name must not lead
  // its audio onto a file elsewhere.
  FILE* f = nullptr;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0 && !(f = fdopen(fd, "wb"))) ::close(fd);
  if (!f || block_bytes <= 0) {
    if (f) std::fclose(f);
    log_line("vcode couldn't open %s", path.c_str());
    if (block_bytes > 0) log_line("couldn't open %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  // Unbuffered: a full disk shows as a short write of the block itself,
  // not later at some flush of the stdio buffer.
  std::setvbuf(f, nullptr, _IONBF, 0);
  size_t ring_bytes = static_cast<size_t>(block_bytes) * IO_BLOCKS;
  if (io->ring.size() < ring_bytes) io->ring.assign(ring_bytes, 0);
  io->silence.assign(block_bytes, 0);
  io->file = f;
  io->path = path;
  io->error = 0;
  io->block_bytes = block_bytes;
  io->pending_drops = 0;
  io->overruns.store(0, std::memory_order_relaxed);
  io->overruns_reported = 0;
  io->status.store(nullptr, std::memory_order_relaxed);
  io->read_index.store(0, std::memory_order_relaxed);
  // Release: a producer thread that is started after this, or that loads
  // the index with acquire, sees the buffer fully set up.
  io->write_index.store(0, std::memory_order_release);
  return true;
}

void io_push(IO_BUFF* io, const void* block) {
  int slot = io->write_index.load(std::memory_order_relaxed);  // only this side stores it
  int next = next_slot(slot);
  // Acquire: the writer has finished reading every slot it has handed back.
  if (next == io->read_index.load(std::memory_order_acquire)) {
    ++io->pending_drops;
    io->overruns.fetch_add(1, std::memory_order_relaxed);
    io->status.store(IO_OVERRUN_STATUS, std::memory_order_relaxed);
    return;
  }
  std::memcpy(io->ring.data() + static_cast<size_t>(slot) * io->block_bytes, block,
              io->block_bytes);
  io->dropped_before[slot] = io->pending_drops;
  io->pending_drops = 0;
  // Release: the block and its drop count are visible before the slot is.
  io->write_index.store(next, std::memory_order_release);
}

bool io_flush(IO_BUFF* io) {
  if (!io->file) return false;
  bool ok = true;
  int slot = io->read_index.load(std::memory_order_relaxed);  // only this side stores it
  // Acquire: pairs with the producer's release, so the slots' bytes are there.
  const int filled = io->write_index.load(std::memory_order_acquire);
  while (slot != filled) {
    ok = write_silence(io, io->dropped_before[slot]) && ok;
    // The run of ready slots up to the ring's end or the next drop, in one write.
    int end = slot + 1;
    while (end != IO_BLOCKS && end != filled && io->dropped_before[end] == 0) ++end;
    ok = write_blocks(io, io->ring.data() + static_cast<size_t>(slot) * io->block_bytes, end - slot) && ok;
    slot = end == IO_BLOCKS ? 0 : end;
    // Release: the producer may reuse the slots only after they have been written.
    io->read_index.store(slot, std::memory_order_release);
  }
  report_overruns(io);
  return ok;
}

bool write_io_buff(IO_BUFF* io, const void* block) {
  return io->file && write_block(io, block);
}

bool io_close(IO_BUFF* io) {
  if (!io->file) return false;
  bool ok = io_flush(io);
  // The producer has stopped: what it dropped after its last block is
  // silence at the end of the file.
  ok = write_silence(io, io->pending_drops) && ok;
  io->pending_drops = 0;
  if (std::fclose(io->file) != 0) {
    io->status.store(IO_DISK_STATUS, std::memory_order_relaxed);
    log_line("output error in write_io_buff");
    ok = false;
  }
  io->file = nullptr;
  return ok;
}
