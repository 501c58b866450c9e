// A ring of fixed slots between one producer thread and one consumer thread.
//
// Real-time on both sides: no allocation, no lock, no system call. A full
// ring refuses (claim returns null) and an empty one has nothing (front
// returns null); neither side ever waits for the other.
//
// The memory order, for every ring: each index is stored by one side only.
// The producer fills a claimed slot, then publishes it by storing `written_`
// with release; the consumer loads `written_` with acquire before it reads
// the slot. The consumer frees slots by storing `read_` with release once it
// has read them; the producer loads `read_` with acquire before it fills
// such a slot again. Each side loads its own index relaxed. A side may pass
// from one thread to another only through a synchronisation of its own (a
// join, a thread started afterwards, an acq_rel chain as in the belief
// queue).
//
// The indices count modulo twice the capacity: full (`Capacity` apart) and
// empty (equal) stay apart with every slot in use, whatever the capacity.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

template <typename Slot, uint32_t Capacity>
class SpscRing {
  static_assert(Capacity > 0 && Capacity < (1u << 30));

 public:
  static constexpr uint32_t capacity = Capacity;

  // Empties the ring; only while neither side uses it.
  void reset() {
    read_.store(0, std::memory_order_relaxed);
    written_.store(0, std::memory_order_release);
  }

  // Producer: the next slot to fill, or null while the ring is full.
  Slot* claim() {
    const uint32_t w = written_.load(std::memory_order_relaxed);
    if (distance(read_.load(std::memory_order_acquire), w) == Capacity) return nullptr;
    return &slot_[w % Capacity];
  }
  // Producer: the claimed slot, now filled, goes to the consumer.
  void publish() {
    written_.store(advance(written_.load(std::memory_order_relaxed), 1), std::memory_order_release);
  }

  // Consumer: the oldest published slot, or null while the ring is empty.
  Slot* front() {
    const uint32_t r = read_.load(std::memory_order_relaxed);
    if (r == written_.load(std::memory_order_acquire)) return nullptr;
    return &slot_[r % Capacity];
  }
  // Consumer: the published slots from the oldest on that lie one after
  // another in memory (up to the last slot of the array), for one write.
  std::span<Slot> front_run() {
    const uint32_t r = read_.load(std::memory_order_relaxed);
    const uint32_t ready = distance(r, written_.load(std::memory_order_acquire));
    const uint32_t first = r % Capacity;
    const uint32_t n = ready < Capacity - first ? ready : Capacity - first;
    return std::span<Slot>(slot_ + first, n);
  }
  // Consumer: frees the oldest `n` published slots.
  void pop(uint32_t n = 1) {
    read_.store(advance(read_.load(std::memory_order_relaxed), n), std::memory_order_release);
  }
  // Consumer: frees every slot published so far.
  void pop_all() { read_.store(written_.load(std::memory_order_acquire), std::memory_order_release); }

  // Published and not yet freed; from either side or a third thread, a
  // snapshot that may be stale by the time it is used.
  uint32_t size() const {
    const uint32_t r = read_.load(std::memory_order_acquire);
    return distance(r, written_.load(std::memory_order_acquire));
  }
  bool full() const { return size() == Capacity; }

  // Where a slot lies in the array, for storage kept beside the ring.
  uint32_t index_of(const Slot* slot) const { return static_cast<uint32_t>(slot - slot_); }

 private:
  static constexpr uint32_t SPAN = 2 * Capacity;
  static uint32_t advance(uint32_t i, uint32_t n) { return (i + n) % SPAN; }
  static uint32_t distance(uint32_t from, uint32_t to) { return (to + SPAN - from) % SPAN; }

  Slot slot_[Capacity]{};
  std::atomic<uint32_t> written_{0};
  std::atomic<uint32_t> read_{0};
};
