/*
 * Pins the skeleton generator's output byte for byte and by digest, so any change to the templates
 * or to the hashing fails an expectation. Further cases cover an empty name, a one-character
 * change and an unescaped quote.
 */
#include "kv/devkit/blueprint.hpp"

#include <gtest/gtest.h>

#include "kv/core/hash.hpp"

namespace kv {
namespace {

TEST(BlueprintFactory, DemoFilesByteForByte) {
  const auto blueprint = BlueprintFactory::make("Demo");
  ASSERT_EQ(blueprint.files.size(), 2u);
  EXPECT_EQ(blueprint.files[0].path, "Package.swift");
  EXPECT_EQ(blueprint.files[0].contents,
            "// swift-tools-version: 6.2\n"
            "import PackageDescription\n"
            "let package = Package(name: \"Demo\", platforms: [.macOS(.v14)], targets: [\n"
            "    .executableTarget(name: \"Demo\")\n"
            "])");
  // Expected digests are fixed strings; changing any template character means recomputing them.
  EXPECT_EQ(blueprint.files[0].sha256, "20acbebfd136b4363bf33753b3c25e94987565a3c6596ab46b97c044e5566dda");
  EXPECT_EQ(blueprint.files[1].path, "Sources/Demo/main.swift");
  EXPECT_EQ(blueprint.files[1].contents, "print(\"esqueleto Demo\")\n");
  EXPECT_EQ(blueprint.files[1].sha256, "6fe0889ec450e652876cda2157652dcb5da05dcba2e760e65a3dad95acf1aef0");
  EXPECT_EQ(blueprint.manifest, "5752c273fd277804738dc4cc21882fe4587c04845e0a520c03e8de22cb47e063");
  EXPECT_FALSE(blueprint.written);
  // The manifest covers the two hex hashes, not the contents.
  EXPECT_NE(blueprint.manifest, KVHash::sha256Hex(blueprint.files[0].contents + blueprint.files[1].contents));
  // A second call gives an equal Blueprint, so make keeps no state between calls.
  EXPECT_EQ(BlueprintFactory::make("Demo"), blueprint);
}

TEST(BlueprintFactory, EmptyNameStillGivesTwoFiles) {
  const auto blueprint = BlueprintFactory::make("");
  ASSERT_EQ(blueprint.files.size(), 2u);
  // An empty name leaves an empty directory component, which produces a double slash in the path.
  EXPECT_EQ(blueprint.files[1].path, "Sources//main.swift");
  EXPECT_EQ(blueprint.files[1].contents, "print(\"esqueleto \")\n");
  EXPECT_EQ(blueprint.manifest, "608130b1b9a7417e8938709694d7eba85611bca813286dbe581e88d42e08ae47");
}

TEST(BlueprintFactory, OneCharacterChangesEveryHash) {
  const auto demo = BlueprintFactory::make("Demo");
  const auto other = BlueprintFactory::make("Demp");
  EXPECT_NE(demo.files[0].sha256, other.files[0].sha256);
  EXPECT_NE(demo.files[1].sha256, other.files[1].sha256);
  EXPECT_NE(demo.manifest, other.manifest);
}

TEST(BlueprintFactory, NameIsInsertedUnescaped) {
  const auto blueprint = BlueprintFactory::make("a\"b");
  // The quote lands raw inside the Swift string literal and in the path, because make does no
  // escaping.
  EXPECT_NE(blueprint.files[0].contents.find("Package(name: \"a\"b\","), std::string::npos);
  EXPECT_EQ(blueprint.files[1].path, "Sources/a\"b/main.swift");
}

}  // namespace
}  // namespace kv
