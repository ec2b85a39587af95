#pragma once
// The in-memory skeleton of a new project: the exact files that would be
// created, each with its SHA-256, and one hash over the set. Nothing is
// written to disk.

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct BlueprintFile {
  std::string path;  // relative to the project root, "/" as separator
  std::string contents;
  std::string sha256;  // lower-case hex SHA-256 of contents
  bool operator==(const BlueprintFile&) const = default;
};

struct Blueprint {
  std::vector<BlueprintFile> files;  // in creation order
  std::string manifest;              // SHA-256 of the file hashes joined by a line feed
  bool written = false;
  bool operator==(const Blueprint&) const = default;
};

namespace BlueprintFactory {

// A minimal executable Swift package: "Package.swift" and
// "Sources/<name>/main.swift". The name is inserted as given, unescaped.
Blueprint make(std::string_view name);

}  // namespace BlueprintFactory

}  // namespace kv
