#include "engine/audio/io_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "engine/core/log.h"

namespace {

char* block_of(IO_BUFF* io, const IO_SLOT* slot) {
  return io->blocks.data() + static_cast<size_t>(io->ring.index_of(slot)) * io->block_bytes;
}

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

bool io_write_lead(IO_BUFF* io, int64_t bytes) {
  for (int64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(io->silence.size())));
    if (std::fwrite(io->silence.data(), 1, n, io->file) != n) {
      io->status.store(IO_DISK_STATUS, std::memory_order_relaxed);
      return false;
    }
    left -= static_cast<int64_t>(n);
  }
  return true;
}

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
  size_t ring_bytes = static_cast<size_t>(block_bytes) * io->ring.capacity;
  if (io->blocks.size() < ring_bytes) io->blocks.assign(ring_bytes, 0);
  io->silence.assign(block_bytes, 0);
  io->file = f;
  io->path = path;
  io->error = 0;
  io->block_bytes = block_bytes;
  io->pending_drops = 0;
  io->overruns.store(0, std::memory_order_relaxed);
  io->overruns_reported = 0;
  io->status.store(nullptr, std::memory_order_relaxed);
  // A producer thread started after this sees the buffer fully set up.
  io->ring.reset();
  return true;
}

void io_push(IO_BUFF* io, const void* block) {
  IO_SLOT* slot = io->ring.claim();
  if (!slot) {
    ++io->pending_drops;
    io->overruns.fetch_add(1, std::memory_order_relaxed);
    io->status.store(IO_OVERRUN_STATUS, std::memory_order_relaxed);
    return;
  }
  std::memcpy(block_of(io, slot), block, io->block_bytes);
  slot->dropped_before = io->pending_drops;
  io->pending_drops = 0;
  io->ring.publish();
}

bool io_flush(IO_BUFF* io) {
  if (!io->file) return false;
  bool ok = true;
  // What is queued now; blocks pushed meanwhile wait for the next flush.
  for (uint32_t left = io->ring.size(); left > 0;) {
    const std::span<IO_SLOT> run = io->ring.front_run();
    ok = write_silence(io, run[0].dropped_before) && ok;
    // The ready blocks up to the ring's end or the next drop, in one write.
    uint32_t n = 1;
    while (n < run.size() && n < left && run[n].dropped_before == 0) ++n;
    ok = write_blocks(io, block_of(io, &run[0]), static_cast<int>(n)) && ok;
    io->ring.pop(n);
    left -= n;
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
