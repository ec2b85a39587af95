#include "offset_map.hpp"

#include <algorithm>

namespace kv::offsets {

namespace {

// Bytes compared to accept a resynchronisation; shorter only at the very end.
constexpr std::size_t anchor = 8;
// How far a replacement may reach: tokens and folded characters are short,
// the stretches they replace (a labelled name, a masked number) longer.
constexpr std::size_t targetReach = 64;
constexpr std::size_t sourceReach = 4096;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct Resync {
  std::size_t sourceSkip = 0;
  std::size_t targetSkip = 0;
  bool found = false;
};

// The nearest point after a difference where both texts agree again.
Resync resync(std::string_view source, std::size_t i, std::string_view target, std::size_t j) {
  Resync best;
  std::size_t bestCost = std::string_view::npos;
  for (std::size_t dj = 0; dj <= targetReach && j + dj <= target.size(); ++dj) {
    if (best.found && dj >= bestCost) break;
    const auto rest = target.substr(j + dj);
    if (rest.size() < anchor) {
      // The tail: agree only by ending together.
      if (source.size() >= i + rest.size() && source.ends_with(rest)) {
        const std::size_t di = source.size() - rest.size() - i;
        if (di + dj < bestCost && (di > 0 || dj > 0)) {
          best = {di, dj, true};
          bestCost = di + dj;
        }
      }
      continue;
    }
    const auto window = rest.substr(0, anchor);
    const auto reach = source.substr(i, std::min(source.size() - i, sourceReach + anchor));
    const auto at = reach.find(window, dj == 0 ? 1 : 0);
    if (at == std::string_view::npos) continue;
    if (at + dj < bestCost) {
      best = {at, dj, true};
      bestCost = at + dj;
    }
  }
  return best;
}

}  // namespace

OffsetMap OffsetMap::between(std::string_view source, std::string_view target) {
  OffsetMap map;
  map.source_ = source;
  map.targetSize_ = target.size();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < source.size() && j < target.size()) {
    if (source[i] == target[j]) {
      std::size_t k = 0;
      while (i + k < source.size() && j + k < target.size() && source[i + k] == target[j + k]) ++k;
      map.segments_.push_back({j, j + k, i, i + k, true});
      i += k;
      j += k;
      continue;
    }
    const auto step = resync(source, i, target, j);
    if (!step.found) break;
    map.segments_.push_back({j, j + step.targetSkip, i, i + step.sourceSkip, false});
    i += step.sourceSkip;
    j += step.targetSkip;
  }
  if (i < source.size() || j < target.size()) map.segments_.push_back({j, target.size(), i, source.size(), false});
  return map;
}

std::pair<std::size_t, std::size_t> OffsetMap::toSource(std::size_t begin, std::size_t end) const {
  begin = std::min(begin, targetSize_);
  end = std::clamp(end, begin, targetSize_);
  std::size_t from = source_.size();
  std::size_t to = 0;
  for (const auto& segment : segments_) {
    // A replaced stretch with nothing in the target joins a range only from inside it.
    const bool touches = segment.same ? (segment.targetBegin < end && begin < segment.targetEnd)
                                      : (segment.targetBegin < end && begin < segment.targetEnd) ||
                                            (segment.targetBegin == segment.targetEnd && segment.targetBegin > begin &&
                                             segment.targetBegin < end);
    if (!touches) continue;
    if (segment.same) {
      from = std::min(from, segment.sourceBegin + (std::max(begin, segment.targetBegin) - segment.targetBegin));
      to = std::max(to, segment.sourceBegin + (std::min(end, segment.targetEnd) - segment.targetBegin));
    } else {
      from = std::min(from, segment.sourceBegin);
      to = std::max(to, segment.sourceEnd);
    }
  }
  if (from >= to) return {0, 0};
  // Whole characters of the source, with the marks that follow them.
  while (from > 0 && isContinuation(source_[from])) --from;
  while (to < source_.size() && isContinuation(source_[to])) ++to;
  // Combining diacritics (U+0300 to U+036F) belong to the letter before them.
  while (to + 1 < source_.size() &&
         (static_cast<unsigned char>(source_[to]) == 0xCC ||
          (static_cast<unsigned char>(source_[to]) == 0xCD && static_cast<unsigned char>(source_[to + 1]) <= 0xAF))) {
    to += 2;
  }
  return {from, to};
}

}  // namespace kv::offsets
