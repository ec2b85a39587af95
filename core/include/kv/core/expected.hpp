#pragma once
// The one way this code base hands an error on: a result that failed returns
// its error unchanged from the enclosing function, one that succeeded stays
// in scope under the given name.
//
//   KV_TRY(title, json::requireString(value, "title"));
//   use(*title);
//
// It expands to a declaration and an if, so it is a statement of its own.

#include <expected>
#include <utility>

#define KV_TRY(name, ...)    \
  auto name = (__VA_ARGS__); \
  if (!name) return std::unexpected(std::move(name).error())
