#include "kv/devkit/project_diff.hpp"

#include "kv/core/hash.hpp"
#include "kv/core/text.hpp"

namespace kv::ProjectDiff {

namespace {

struct Sides {
  std::string path;  // as spelled in the inputs (the existing file's spelling first)
  const std::vector<std::uint8_t>* current = nullptr;
  const std::string* proposed = nullptr;
};

// Paths that are not valid UTF-8 keep their own bytes as key, so two
// different ones never collapse into one replacement-character spelling.
std::string pathKey(const std::string& path) { return text::isValidUtf8(path) ? text::nfc(path) : path; }

}  // namespace

std::vector<DiffEntry> compare(const CurrentFiles& current, const ProposedFiles& proposed) {
  // Keyed by the NFC form: ICU's output is valid UTF-8, whose byte order is
  // code point order, so the map iterates in the required order and
  // canonically equivalent spellings meet in one row.
  std::map<std::string, Sides> paths;
  for (const auto& [path, bytes] : current) {
    auto& sides = paths[pathKey(path)];
    if (sides.current != nullptr) continue;
    sides.path = path;
    sides.current = &bytes;
  }
  for (const auto& [path, contents] : proposed) {
    auto& sides = paths[pathKey(path)];
    if (sides.proposed != nullptr) continue;
    if (sides.current == nullptr) sides.path = path;
    sides.proposed = &contents;
  }

  std::vector<DiffEntry> entries;
  entries.reserve(paths.size());
  for (const auto& [key, sides] : paths) {
    DiffEntry entry;
    entry.path = sides.path;
    if (sides.proposed != nullptr) entry.proposedSHA256 = KVHash::sha256Hex(*sides.proposed);
    if (sides.current != nullptr)
      entry.currentSHA256 = KVHash::sha256Hex(std::span<const std::uint8_t>(*sides.current));
    if (sides.current == nullptr) {
      entry.status = DiffStatus::added;
    } else if (sides.proposed == nullptr) {
      entry.status = DiffStatus::removed;
    } else if (entry.currentSHA256 == entry.proposedSHA256) {
      entry.status = DiffStatus::unchanged;
    } else {
      entry.status = DiffStatus::modified;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace kv::ProjectDiff
