#pragma once
// Reads a free-text Portuguese project briefing and lists only the modules it
// actually asks for, from a fixed catalogue of four. It never adds anything
// that was not asked for, and a human always reviews the result.

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct ProjectIntent {
  std::string objective;             // the briefing's first 500 characters, as received
  std::string kind;                  // the first requested module, or "indefinido"
  std::vector<std::string> modules;  // "macos", "cli", "clinico", "agentes", in that order, no repeats
  bool humanReviewRequired = true;
  std::vector<std::string> unrequested;  // always empty from the planner
  double confidence = 0.2;
  bool operator==(const ProjectIntent&) const = default;
};

namespace DovuPlanner {

ProjectIntent intent(std::string_view briefing);

}  // namespace DovuPlanner

}  // namespace kv
