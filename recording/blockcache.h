// Decoded blocks of a compressed recording, kept so that a span looked at
// again costs no decoding: a bounded number of bytes, the block used longest
// ago leaving first. Decoding (about 1 GB/s) is what a pass over a
// compressed recording waits for; reading a kept block is a memory read.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class BlockCache {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  explicit BlockCache(int64_t capacityBytes = kDefaultCapacity) : capacity_(capacityBytes) {}

  // The decoded bytes of block b, or nullptr. A hit makes it the newest.
  Bytes find(int64_t block);
  // Keeps a block's bytes, dropping the oldest blocks beyond the capacity.
  // A block larger than the whole capacity is not kept.
  void keep(int64_t block, Bytes bytes);
  void clear();
  void setCapacity(int64_t bytes);
  int64_t bytesHeld() const { return held_; }
  size_t blocksHeld() const { return entries_.size(); }

  static constexpr int64_t kDefaultCapacity = 64 * 1024 * 1024;

 private:
  void trim();
  struct Entry {
    int64_t block;
    Bytes bytes;
  };
  int64_t capacity_;
  int64_t held_ = 0;
  std::list<Entry> entries_;  // newest first
  std::unordered_map<int64_t, std::list<Entry>::iterator> where_;
};
