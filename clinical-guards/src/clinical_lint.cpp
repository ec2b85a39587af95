/*
 * Scans source files for two kinds of problem and reports each as an error finding. In ".swift"
 * files it flags font sizes that match a small-size pattern, either written directly in the font
 * call or placed behind a "?" conditional. In files judged to be seed data it flags string
 * literals that PHIRedaction::carriesIdentifier accepts. report visits the files in order of a
 * path key, running the typography check and then the seed check on each file. Every finding
 * embeds "path:line" in both its id and its message, and location reads that pair back out of the
 * message. A report passes when none of its findings has error severity.
 */
#include "kv/clinical-guards/clinical_lint.hpp"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/core/regex.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

constexpr std::string_view literalFloorId = "LINT_FLOOR_";
constexpr std::string_view conditionalFloorId = "LINT_FLOOR_TERNARY_";
constexpr std::string_view seedId = "LINT_SEED_";

// Message tails. location recognises a lint message by which of these it ends with, so editing
// them changes what location can parse.
constexpr std::string_view literalFloorText = " usa fonte abaixo do piso de 11pt.";
constexpr std::string_view conditionalFloorText = " esconde tamanho abaixo do piso atrás de condicional.";
constexpr std::string_view seedText = " tem corrida longa de dígitos em dado de exemplo.";

// fontCall gates and anchors the literal check; sizeArgument does the same for the conditional
// check.
constexpr std::string_view fontCall = "font(.system(size:";
constexpr std::string_view sizeArgument = "size:";

// Compiled once, on first use, from the patterns that ClinicalLint declares; the conditional and
// identifier regexes below follow the same scheme.
const Regex& literalSize() {
  static const Regex regex = Regex::fixed(ClinicalLint::literalSizePattern);
  return regex;
}

const Regex& conditionalSize() {
  static const Regex regex = Regex::fixed(ClinicalLint::conditionalSizePattern);
  return regex;
}

const Regex& identifierLike() {
  static const Regex regex = Regex::fixed(ClinicalLint::identifierLikePattern);
  return regex;
}

ValidationFinding finding(std::string_view id, std::string_view text, std::string_view path, std::size_t line) {
  const std::string where = std::string(path) + ":" + std::to_string(line);
  return {std::string(id) + where, ValidationFinding::Severity::error, where + std::string(text)};
}

// Neither size pattern can cross a ")", so each of them matches in a line
// exactly when it matches in one of the line's ")"-free stretches.
template <class OnStretch>
bool anyStretch(std::string_view line, OnStretch onStretch) {
  // Each stretch ends at the next ")". Once no ")" remains, close becomes line.size() and the last
  // stretch runs to the end. "a)b" yields "a" then "b"; "a)" yields "a" then "", and an empty line
  // yields one empty stretch.
  std::size_t from = 0;
  while (from <= line.size()) {
    const std::size_t close = std::min(line.find(')', from), line.size());
    if (onStretch(line.substr(from, close - from))) return true;
    from = close + 1;
  }
  return false;
}

// Within one stretch, a match from a later start of `head` is also a match
// from its first start (the open span before it absorbs the difference), so
// the later starts are defused with a same-class letter (\b is unchanged).
// One start keeps the backtracking search linear even on very long lines.
std::string fromFirstStart(std::string_view stretch, std::size_t first, std::string_view head, char defused) {
  // reduced begins at the first head, and the scan starts at 1 so that this head survives. The
  // first character of every later head is replaced: with head "size:" and 'S', "size: a size: b"
  // becomes "size: a Size: b".
  std::string reduced(stretch.substr(first));
  for (std::size_t at = reduced.find(head, 1); at != std::string::npos; at = reduced.find(head, at + 1)) {
    reduced[at] = defused;
  }
  return reduced;
}

bool hasLiteralSmallFont(std::string_view line) {
  // Cheap rejection: a line without the call can match in none of its stretches.
  if (line.find(fontCall) == std::string_view::npos) return false;
  return anyStretch(line, [](std::string_view stretch) {
    // Only the first call in this stretch is kept as a possible match start.
    const std::size_t first = stretch.find(fontCall);
    return first != std::string_view::npos && literalSize().search(fromFirstStart(stretch, first, fontCall, 'F'));
  });
}

bool hasConditionalSmallFont(std::string_view line) {
  // The conditional pattern needs both a size argument and a "?" somewhere on the line.
  if (line.find(sizeArgument) == std::string_view::npos || line.find('?') == std::string_view::npos) return false;
  return anyStretch(line, [](std::string_view stretch) {
    const std::size_t first = stretch.find(sizeArgument);
    if (first == std::string_view::npos) return false;
    std::string reduced = fromFirstStart(stretch, first, sizeArgument, 'S');
    // Likewise the first "?" after the argument serves every later one; the
    // others become another non-word character.
    const std::size_t question = reduced.find('?', sizeArgument.size());
    if (question == std::string::npos) return false;
    // Every "?" after the first becomes "!", leaving the search a single candidate "?".
    std::replace(reduced.begin() + static_cast<std::ptrdiff_t>(question) + 1, reduced.end(), '?', '!');
    return conditionalSize().search(reduced);
  });
}

// UTF-8 encodes every non-ASCII code point with bytes of 0x80 and above, so a byte below 0x80 is a
// whole ASCII character.
bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// A double quote is a character of its own unless a non-ASCII neighbour joins
// it into a larger grapheme cluster (a combining mark after it, a prepended
// mark before it); only then are clusters needed.
bool quotesStandAlone(std::string_view text) {
  // Only the bytes directly before and after each quote are checked; one non-ASCII neighbour is
  // enough to require grapheme clusters.
  for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at + 1)) {
    if (at > 0 && !isAscii(text[at - 1])) return false;
    if (at + 1 < text.size() && !isAscii(text[at + 1])) return false;
  }
  return true;
}

bool contains(const std::string& lowered, std::string_view part) { return lowered.find(part) != std::string::npos; }

// Swift-like ordering of paths: by the code points of the composed form.
std::string sortKey(std::string_view path) {
  // An all-ASCII path is already in composed form, so normalisation is skipped.
  if (std::all_of(path.begin(), path.end(), isAscii)) return std::string(path);
  return text::nfc(path);
}

}  // namespace

// Trailing slashes are dropped, then the last component is returned: "a/b/" gives "b", "///" gives
// "/", "name" gives "name", and "" gives "".
std::string ClinicalLintFile::fileName() const {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  if (trimmed == "/") return "/";
  const std::size_t slash = trimmed.rfind('/');
  return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

// True when the list is empty or holds no error finding.
bool ClinicalLintReport::passed() const {
  return std::none_of(findings.begin(), findings.end(), [](const ValidationFinding& finding) {
    return finding.severity == ValidationFinding::Severity::error;
  });
}

namespace ClinicalLint {

// Keys are compared as byte strings, which for UTF-8 matches code point order. stable_sort over
// indices keeps files with equal keys in their input order.
ClinicalLintReport report(const std::vector<ClinicalLintFile>& files) {
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const auto& file : files) keys.push_back(sortKey(file.path));
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  ClinicalLintReport result;
  // Counts every file given, including files that neither check applies to.
  result.filesScanned = files.size();
  for (const std::size_t index : order) {
    // Within one file, typography findings come before seed findings.
    for (auto& found : typographyFindings(files[index])) result.findings.push_back(std::move(found));
    for (auto& found : seedFindings(files[index])) result.findings.push_back(std::move(found));
  }
  return result;
}

std::vector<ValidationFinding> typographyFindings(const ClinicalLintFile& file) {
  std::vector<ValidationFinding> findings;
  // Only ".swift" paths are checked, and the exemption list is matched against the bare file name,
  // not the full path.
  if (!file.path.ends_with(".swift")) return findings;
  const std::string name = file.fileName();
  if (std::ranges::find(typographyExemptFiles, name) != typographyExemptFiles.end()) return findings;
  const auto lines = text::splitLines(file.contents);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // At most one typography finding per line; when both checks would match, the literal one wins.
    if (hasLiteralSmallFont(lines[i])) {
      findings.push_back(finding(literalFloorId, literalFloorText, file.path, i + 1));
    } else if (hasConditionalSmallFont(lines[i])) {
      findings.push_back(finding(conditionalFloorId, conditionalFloorText, file.path, i + 1));
    }
  }
  return findings;
}

std::vector<ValidationFinding> seedFindings(const ClinicalLintFile& file) {
  std::vector<ValidationFinding> findings;
  // Whether a file counts as seed data depends on its path alone, whatever its extension.
  if (!isSeedFile(file)) return findings;
  const auto lines = text::splitLines(file.contents);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // A line without a quote holds no literal.
    if (line.find('"') == std::string_view::npos) continue;
    // A line that contains "-" and matches the identifier-like pattern is skipped entirely,
    // whatever its literals hold.
    if (line.find('-') != std::string_view::npos && identifierLike().search(line)) continue;
    for (const auto& literal : stringLiterals(line)) {
      // One finding per flagged literal, so a single line can produce several identical findings.
      if (PHIRedaction::carriesIdentifier(literal)) findings.push_back(finding(seedId, seedText, file.path, i + 1));
    }
  }
  return findings;
}

bool isSeedFile(const ClinicalLintFile& file) {
  // "data/SeedPatients.swift" qualifies through its name "seedpatients.swift"; "x/seeds/a.txt"
  // qualifies through "/seed" in its path.
  const std::string name = text::lowercased(file.fileName());
  return contains(name, "seed") || contains(name, "fixture") || contains(name, "sample") ||
         contains(text::lowercased(file.path), "/seed");
}

// Quotes pair up in order of appearance, and every quote counts, including one that follows a
// backslash. A final unpaired quote opens a literal that is never returned: `a "x" b "y` gives
// only "x".
std::vector<std::string> stringLiterals(std::string_view text) {
  std::vector<std::string> literals;
  constexpr std::size_t closed = std::string_view::npos;
  // npos means no literal is open; otherwise this is the offset just past the opening quote.
  std::size_t openedAt = closed;  // where the open literal's text starts
  const auto quote = [&](std::size_t at) {
    if (openedAt != closed) {
      literals.emplace_back(text.substr(openedAt, at - openedAt));
      openedAt = closed;
    } else {
      openedAt = at + 1;
    }
  };
  // The byte scan gives the same pairs as the cluster walk when no quote joins a non-ASCII
  // neighbour, and it avoids segmenting the text.
  if (quotesStandAlone(text)) {
    for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at + 1)) quote(at);
  } else {
    for (const auto cluster : text::graphemes(text)) {
      // Only a cluster that is exactly one quote counts. Its offset is its distance from
      // text.data(), so each cluster is used as a view into text.
      if (cluster == "\"") quote(static_cast<std::size_t>(cluster.data() - text.data()));
    }
  }
  return literals;
}

// Each known tail is tried in turn; a message that ends with none of them gives nullopt.
std::optional<Location> location(const ValidationFinding& finding) {
  for (const std::string_view text : {literalFloorText, conditionalFloorText, seedText}) {
    if (!finding.message.ends_with(text)) continue;
    const std::string_view where = std::string_view(finding.message).substr(0, finding.message.size() - text.size());
    const std::size_t colon = where.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view number = where.substr(colon + 1);
    std::size_t line = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), line);
    // The number must be non-empty, made only of digits and within std::size_t; from_chars rejects
    // a sign and reports overflow as an error.
    if (error != std::errc{} || end != number.data() + number.size() || number.empty()) return std::nullopt;
    return Location{std::string(where.substr(0, colon)), line};
  }
  return std::nullopt;
}

}  // namespace ClinicalLint

}  // namespace kv
