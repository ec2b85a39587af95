/*
 * Builds a two-file Swift package skeleton in memory. Each file is hashed by the local helper as
 * it is created. The manifest hash is then taken over the two file hashes in creation order,
 * joined by one line feed.
 */
#include "kv/devkit/blueprint.hpp"

#include "kv/core/hash.hpp"

namespace kv::BlueprintFactory {

namespace {

// The hash is computed before the contents are moved into the result, so it covers the real text
// and not a moved-from string.
BlueprintFile file(std::string path, std::string contents) {
  std::string hash = KVHash::sha256Hex(contents);
  return {std::move(path), std::move(contents), std::move(hash)};
}

}  // namespace

Blueprint make(std::string_view name) {
  const std::string n(name);
  std::string manifestText = "// swift-tools-version: 6.2\nimport PackageDescription\nlet package = Package(name: \"" +
                             n + "\", platforms: [.macOS(.v14)], targets: [\n    .executableTarget(name: \"" + n +
                             "\")\n])";
  std::string sourceText = "print(\"esqueleto " + n + "\")\n";

  Blueprint blueprint;
  blueprint.files.push_back(file("Package.swift", std::move(manifestText)));
  blueprint.files.push_back(file("Sources/" + n + "/main.swift", std::move(sourceText)));
  blueprint.manifest = KVHash::sha256Hex(blueprint.files[0].sha256 + "\n" + blueprint.files[1].sha256);
  blueprint.written = false;
  return blueprint;
}

}  // namespace kv::BlueprintFactory
