#pragma once
// An ordered list of records: append at the end, visit first to last, remove
// a given record. Removing any record while a visit is under way (the one
// just visited, or another) never disturbs the visit: every remaining record
// is still visited once, in order. Removed records are dropped from storage
// once no visit is running.
#include <cstddef>
#include <vector>

namespace zo {

template <typename T>
class RecordList {
 public:
  T& Append(const T& record) {
    items_.push_back(Slot{record, false});
    ++live_;
    return items_.back().record;
  }

  // Removing a record that is no longer in the list does nothing.
  void Remove(const T& record) {
    for (Slot& slot : items_) {
      if (!slot.removed && &slot.record == &record) {
        slot.removed = true;
        --live_;
        break;
      }
    }
    Compact();
  }

  template <typename Visit>
  void ForEach(Visit visit) {
    ++visiting_;
    // Records appended during the visit are not visited by it.
    const std::size_t end = items_.size();
    for (std::size_t i = 0; i < end; ++i) {
      if (!items_[i].removed) visit(items_[i].record);
    }
    --visiting_;
    Compact();
  }

  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : items_) {
      if (!slot.removed) visit(slot.record);
    }
  }

  void Clear() {
    items_.clear();
    live_ = 0;
  }
  bool Empty() const { return live_ == 0; }
  std::size_t Count() const { return live_; }

 private:
  struct Slot {
    T record;
    bool removed;
  };

  void Compact() {
    if (visiting_ > 0 || live_ == items_.size()) return;
    std::erase_if(items_, [](const Slot& s) { return s.removed; });
  }

  std::vector<Slot> items_;
  std::size_t live_ = 0;
  int visiting_ = 0;
};

}  // namespace zo
