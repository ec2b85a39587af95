#pragma once
// Where each part of a rewritten text came from. The first reading replaces
// stretches with tokens and masks, the trim drops the ends and the visible
// form drops or folds characters: all keep long runs of the source as they
// were. The map pairs those runs and treats what lies between them as one
// replaced stretch, so a range of the rewritten text maps back onto the
// bytes it stands for.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kv::offsets {

struct Segment {
  std::size_t targetBegin = 0, targetEnd = 0;
  std::size_t sourceBegin = 0, sourceEnd = 0;
  bool same = false;  // copied unchanged; otherwise a replaced stretch (either side may be empty)
};

class OffsetMap {
 public:
  // The map of `target`, a rewriting of `source`.
  static OffsetMap between(std::string_view source, std::string_view target);

  // The source range a target range stands for, widened to whole characters
  // of the source. A range touching a replaced stretch takes all of it.
  std::pair<std::size_t, std::size_t> toSource(std::size_t begin, std::size_t end) const;

  const std::vector<Segment>& segments() const { return segments_; }

 private:
  std::string_view source_;
  std::size_t targetSize_ = 0;
  std::vector<Segment> segments_;
};

}  // namespace kv::offsets
