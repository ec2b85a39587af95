/*
 * Exercises compare with small in-memory maps: a blueprint against an empty tree, every status,
 * output order by composed code points, merging of canonically equivalent spellings, and keeping
 * invalid UTF-8 paths apart.
 */
#include "kv/devkit/project_diff.hpp"

#include <gtest/gtest.h>

#include "kv/core/hash.hpp"
#include "kv/devkit/blueprint.hpp"

namespace kv {
namespace {

// Copies the text's bytes, because CurrentFiles holds byte vectors rather than strings.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ProjectDiff, BlueprintAgainstNothingIsAllAdded) {
  const auto blueprint = BlueprintFactory::make("Esqueleto");
  ProjectDiff::ProposedFiles proposed;
  for (const auto& file : blueprint.files) proposed[file.path] = file.contents;
  const auto entries = ProjectDiff::compare({}, proposed);
  ASSERT_EQ(entries.size(), 2u);
  // Blueprint creation order (Package.swift, then Sources/...) matches the byte order of the keys,
  // since 'P' sorts before 'S', so index i pairs each entry with its file.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(entries[i],
              (DiffEntry{blueprint.files[i].path, DiffStatus::added, std::nullopt, blueprint.files[i].sha256}));
  }
}

TEST(ProjectDiff, StatusPerPath) {
  const ProjectDiff::CurrentFiles current{
      {"gone.txt", bytes("x")},
      {"same.txt", bytes("igual ç")},
      {"newline.txt", bytes("texto\n")},
      {"bom.txt", bytes("\xEF\xBB\xBFtexto")},
  };
  const ProjectDiff::ProposedFiles proposed{
      {"same.txt", "igual ç"},
      {"newline.txt", "texto"},
      {"bom.txt", "texto"},
      {"new.txt", ""},
  };
  const auto entries = ProjectDiff::compare(current, proposed);
  const std::string empty = KVHash::sha256Hex(std::string_view{});
  // Rows are listed in byte order of the paths. A trailing newline or a leading BOM counts as a
  // change, because only the raw bytes are hashed.
  const std::vector<DiffEntry> expected{
      {"bom.txt", DiffStatus::modified, KVHash::sha256Hex("\xEF\xBB\xBFtexto"), KVHash::sha256Hex("texto")},
      {"gone.txt", DiffStatus::removed, KVHash::sha256Hex("x"), std::nullopt},
      {"new.txt", DiffStatus::added, std::nullopt, empty},
      {"newline.txt", DiffStatus::modified, KVHash::sha256Hex("texto\n"), KVHash::sha256Hex("texto")},
      {"same.txt", DiffStatus::unchanged, KVHash::sha256Hex("igual ç"), KVHash::sha256Hex("igual ç")},
  };
  EXPECT_EQ(entries, expected);
  EXPECT_TRUE(ProjectDiff::compare({}, {}).empty());
}

TEST(ProjectDiff, OrderIsByCodePointsOfTheComposedForm) {
  const ProjectDiff::ProposedFiles proposed{
      {"z.txt", ""},         {"Sources/a/main.swift", ""}, {"Package.swift", ""},
      {"a.txt", ""},         {"\xC3\xA9.txt", ""},  // é precomposed (U+00E9)
      {"o\xCC\x88.txt", ""},                        // ö decomposed: sorts as U+00F6, after é and z
  };
  std::vector<std::string> paths;
  for (const auto& entry : ProjectDiff::compare({}, proposed)) paths.push_back(entry.path);
  // Uppercase ASCII sorts before lowercase, and both accented names sort after z. The decomposed ö
  // is ordered by its NFC key but keeps its own spelling in the output.
  EXPECT_EQ(paths, (std::vector<std::string>{"Package.swift", "Sources/a/main.swift", "a.txt", "z.txt", "\xC3\xA9.txt",
                                             "o\xCC\x88.txt"}));
}

TEST(ProjectDiff, CanonicallyEquivalentPathsAreOneRow) {
  // "café" decomposed on disk, precomposed in the proposal: the same file.
  const ProjectDiff::CurrentFiles current{{"cafe\xCC\x81.txt", bytes("a")}, {"d.txt", bytes("b")}};
  const ProjectDiff::ProposedFiles proposed{{"caf\xC3\xA9.txt", "a"}, {"b.txt", "c"}};
  const auto entries = ProjectDiff::compare(current, proposed);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, "b.txt");
  // The merged row keeps the existing file's decomposed spelling, because current is read first.
  // Identical bytes on both sides make the row unchanged.
  EXPECT_EQ(entries[1].path, "cafe\xCC\x81.txt");
  EXPECT_EQ(entries[1].status, DiffStatus::unchanged);
  EXPECT_EQ(entries[2].path, "d.txt");
}

TEST(ProjectDiff, DistinctInvalidPathsStayDistinct) {
  const ProjectDiff::CurrentFiles current{{"a\xFF", bytes("1")}, {"a\xFE", bytes("2")}};
  const auto entries = ProjectDiff::compare(current, {});
  // Invalid UTF-8 paths are keyed by their raw bytes, so these two stay two rows instead of
  // collapsing into one.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].status, DiffStatus::removed);
  EXPECT_EQ(entries[1].status, DiffStatus::removed);
}

TEST(DiffStatus, RawValues) {
  EXPECT_EQ(rawValue(DiffStatus::added), "added");
  EXPECT_EQ(rawValue(DiffStatus::modified), "modified");
  EXPECT_EQ(rawValue(DiffStatus::unchanged), "unchanged");
  EXPECT_EQ(rawValue(DiffStatus::removed), "removed");
  // Raw lookup is case sensitive.
  EXPECT_EQ(fromRaw<DiffStatus>("Added"), std::nullopt);
}

}  // namespace
}  // namespace kv
