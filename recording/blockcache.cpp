/*
 * Keeps decoded blocks in a list ordered newest first, plus a map from block number to its list
 * node; splicing a hit to the front leaves every iterator in the map valid. held_ is the sum of
 * the kept sizes, and trim drops entries from the back until it fits capacity_.
 */
#include "recording/blockcache.h"

BlockCache::Bytes BlockCache::find(int64_t block) {
  const auto it = where_.find(block);
  if (it == where_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->bytes;
}

void BlockCache::keep(int64_t block, Bytes bytes) {
  // An empty pointer or a block larger than the whole capacity is refused before anything is
  // dropped.
  if (!bytes || int64_t(bytes->size()) > capacity_) return;
  const auto it = where_.find(block);
  // Replacing a block first takes the old bytes out of held_ so they are not counted twice.
  if (it != where_.end()) {
    held_ -= int64_t(it->second->bytes->size());
    entries_.erase(it->second);
    where_.erase(it);
  }
  held_ += int64_t(bytes->size());
  entries_.push_front({block, std::move(bytes)});
  where_[block] = entries_.begin();
  trim();
}

void BlockCache::clear() {
  entries_.clear();
  where_.clear();
  held_ = 0;
}

void BlockCache::setCapacity(int64_t bytes) {
  capacity_ = bytes;
  trim();
}

void BlockCache::trim() {
  while (held_ > capacity_ && !entries_.empty()) {
    held_ -= int64_t(entries_.back().bytes->size());
    where_.erase(entries_.back().block);
    entries_.pop_back();
  }
}
