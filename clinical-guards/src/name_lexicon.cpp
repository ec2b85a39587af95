/*
 * A word list read from a file into an open-addressing hash table and looked up by folded
 * spelling. Each line becomes one folded key stored in a single arena string. slots_ holds 1-based
 * indexes into entries_, with 0 marking an empty slot. Each entry records whether the word was
 * listed capitalised, in lower case or both, and listing reports that as proper noun, common or
 * both. folded applies the same fold at load and at lookup so keys match, and shared loads the
 * default path once for the whole program.
 */
#include "kv/clinical-guards/name_lexicon.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "kv/core/text.hpp"

namespace kv {

namespace {

// These are bit flags OR-ed into Entry::kinds, so a word listed in both forms ends with the value
// 3.
constexpr std::uint8_t listedCapitalised = 1;
constexpr std::uint8_t listedLowerCase = 2;

// Base letter of U+00C0..U+00FF, lower case, exactly as text::foldedPortuguese
// gives it; 0 where that fold is not one ASCII letter (Æ, Ð, Ø, Þ, ß, ×, ÷).
constexpr std::array<char, 64> latin1Base = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  //
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   0,    //
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  //
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y',
};

// Appends the fold of a Latin-1 word (general punctuation allowed), the same
// as text::foldedPortuguese; false (and nothing reliable appended) when the
// word holds anything else.
bool appendFolded(std::string& out, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    const auto byte = static_cast<unsigned char>(word[i]);
    if (byte < 0x80) {
      // ASCII letters are lower-cased and every other ASCII byte is copied as it is.
      out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    } else if (byte == 0xC2 && i + 1 < word.size() && static_cast<unsigned char>(word[i + 1]) >= 0xA0 &&
               static_cast<unsigned char>(word[i + 1]) != 0xB5) {
      // Latin-1 signs ("°", "º", "ª") have no case to fold.
      out += word.substr(i, 2);
      // Skips the continuation byte already copied.
      ++i;
    } else if (byte == 0xE2 && i + 2 < word.size() && (static_cast<unsigned char>(word[i + 1]) & 0xFE) == 0x80 &&
               !(word[i + 1] == '\x80' && (word[i + 2] == '\x80' || word[i + 2] == '\x81'))) {
      // General punctuation ("•", "…", "–") has none either (the two quads decompose).
      out += word.substr(i, 3);
      i += 2;
    } else if (byte == 0xC3 && i + 1 < word.size() && static_cast<unsigned char>(word[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(word[i + 1]) <= 0xBF &&
               latin1Base[static_cast<unsigned char>(word[i + 1]) - 0x80] != 0) {
      // U+00C0..U+00FF are encoded as 0xC3 followed by 0x80..0xBF, so the second byte minus 0x80
      // indexes the 64 entries of latin1Base.
      out += latin1Base[static_cast<unsigned char>(word[i + 1]) - 0x80];
      ++i;
    } else {
      // Bytes appended before the failure stay in out. Callers discard them: folded drops out, and
      // load resizes the arena back.
      return false;
    }
  }
  return true;
}

bool isUpperInitial(std::string_view word) {
  // Requires a non-empty word; load calls this only after skipping empty lines.
  const auto lead = static_cast<unsigned char>(word.front());
  if (lead >= 'A' && lead <= 'Z') return true;
  // Latin-1 capitals are U+00C0..U+00DE: lead byte 0xC3, second byte 0x80..0x9E.
  return lead == 0xC3 && word.size() > 1 && static_cast<unsigned char>(word[1]) <= 0x9E;
}

// The hash is masked by the power-of-two slot count to choose the first probe slot.
std::uint32_t hashOf(std::string_view text) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

}  // namespace

std::string NameLexicon::folded(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  // Anything beyond Latin-1 takes the full fold.
  if (!appendFolded(out, word)) return text::foldedPortuguese(word);
  return out;
}

NameLexicon NameLexicon::load(const std::string& path) {
  NameLexicon lexicon;
  // Opening at the end makes tellg give the file size. A failed tellg of -1 is clamped to 0 below.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  // An unreadable file yields an empty lexicon, for which every lookup misses.
  if (!file) return lexicon;
  std::string content(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
  file.seekg(0);
  if (!file.read(content.data(), static_cast<std::streamsize>(content.size()))) return lexicon;

  // The slot count is a power of two at least twice the line count, so masking replaces modulo and
  // the table stays at most half full. For example, 3 lines give 8 slots.
  std::size_t lines = 1;
  for (std::size_t at = content.find('\n'); at != std::string::npos; at = content.find('\n', at + 1)) ++lines;
  std::size_t slotCount = 1;
  while (slotCount < 2 * lines) slotCount *= 2;
  lexicon.slots_.assign(slotCount, 0);
  lexicon.arena_.reserve(content.size());
  lexicon.entries_.reserve(lines);

  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view word(content.data() + start, end - start);
    start = end + 1;
    while (!word.empty() && (word.back() == '\r' || word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    // Lines over 64 bytes are skipped, which keeps each key length small enough for the 16-bit
    // length field.
    if (word.empty() || word.size() > 64) continue;

    const std::size_t offset = lexicon.arena_.size();
    // On failure the partial append is cut back before the full fold is appended at the same
    // offset.
    if (!appendFolded(lexicon.arena_, word)) {
      lexicon.arena_.resize(offset);
      lexicon.arena_ += text::foldedPortuguese(word);
    }
    const std::string_view key = std::string_view(lexicon.arena_).substr(offset);
    // The kind comes from the first letter of the spelling as written in the file, before folding.
    const std::uint8_t kind = isUpperInitial(word) ? listedCapitalised : listedLowerCase;
    // Linear probing. Termination is guaranteed because at most half the slots are ever filled.
    for (std::size_t slot = hashOf(key) & (slotCount - 1);; slot = (slot + 1) & (slotCount - 1)) {
      if (lexicon.slots_[slot] == 0) {
        lexicon.entries_.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(key.size()), kind});
        // Stores the entry's position plus one, so 0 can keep meaning empty.
        lexicon.slots_[slot] = static_cast<std::uint32_t>(lexicon.entries_.size());
        break;
      }
      auto& entry = lexicon.entries_[lexicon.slots_[slot] - 1];
      if (std::string_view(lexicon.arena_).substr(entry.offset, entry.length) == key) {
        // A duplicate folded key merges its kind into the existing entry, and its freshly appended
        // text is dropped, so the arena holds each key once.
        entry.kinds |= kind;
        lexicon.arena_.resize(offset);  // the word is already there
        break;
      }
    }
  }
  return lexicon;
}

const NameLexicon& NameLexicon::shared() {
  static const NameLexicon lexicon = load(std::string(defaultPath));
  return lexicon;
}

const NameLexicon::Entry* NameLexicon::find(std::string_view key) const {
  // Guards the mask below, which would wrap around on an empty table.
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  // The probe stops at the first empty slot, the same place load would have inserted the key.
  for (std::size_t slot = hashOf(key) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const auto& entry = entries_[slots_[slot] - 1];
    if (std::string_view(arena_).substr(entry.offset, entry.length) == key) return &entry;
  }
  return nullptr;
}

NameLexicon::Listing NameLexicon::listing(std::string_view word) const {
  const auto* entry = find(folded(word));
  if (entry == nullptr) return Listing::unlisted;
  // Both flags set, value 3, means the word appeared both capitalised and in lower case.
  if (entry->kinds == (listedCapitalised | listedLowerCase)) return Listing::both;
  return entry->kinds == listedCapitalised ? Listing::properNoun : Listing::common;
}

bool NameLexicon::listsPlural(std::string_view word) const {
  const std::string base = folded(word);
  if (base.empty()) return false;
  // Folded forms: "ões", "ães" and "ãos" all fold to "oes", "aes", "aos".
  std::vector<std::string> plurals = {base + "s", base + "es"};
  if (base.ends_with("ao")) {
    const auto stem = base.substr(0, base.size() - 2);
    plurals.insert(plurals.end(), {stem + "oes", stem + "aes", stem + "aos"});
  }
  if (base.ends_with('l')) plurals.push_back(base.substr(0, base.size() - 1) + "is");
  if (base.ends_with('m')) plurals.push_back(base.substr(0, base.size() - 1) + "ns");
  for (const auto& plural : plurals) {
    const auto* entry = find(plural);
    // Only a lower-case listing of a plural counts; a capitalised-only listing does not.
    if (entry != nullptr && (entry->kinds & listedLowerCase) != 0) return true;
  }
  return false;
}

}  // namespace kv
