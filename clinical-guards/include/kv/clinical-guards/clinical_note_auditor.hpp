#pragma once
// Structural audit of a pediatric clinical note before a professional signs
// it: the pediatric safety block, unresolved review markers and empty
// level-two sections. It never judges clinical content.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Ordered by raw value.
enum class ClinicalNoteAuditSeverity : int { information = 0, warning = 1, blocking = 2 };

// nullopt for any integer other than 0, 1 or 2.
std::optional<ClinicalNoteAuditSeverity> clinicalNoteAuditSeverity(int rawValue);
// "information", "warning" or "blocking".
std::string_view caseName(ClinicalNoteAuditSeverity severity);

struct ClinicalNoteAuditIssue {
  std::string code;
  ClinicalNoteAuditSeverity severity = ClinicalNoteAuditSeverity::information;
  std::string message;
  bool operator==(const ClinicalNoteAuditIssue&) const = default;
};

struct ClinicalNoteAuditReport {
  std::vector<ClinicalNoteAuditIssue> issues;  // highest severity first

  // True when no issue is a warning or blocking.
  bool isStructurallyComplete() const;
  // information when there are no issues.
  ClinicalNoteAuditSeverity highestSeverity() const;

  bool operator==(const ClinicalNoteAuditReport&) const = default;
};

namespace ClinicalNoteAuditor {

ClinicalNoteAuditReport audit(std::string_view text);

}  // namespace ClinicalNoteAuditor

}  // namespace kv
