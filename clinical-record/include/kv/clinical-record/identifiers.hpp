#pragma once
// Typed identifiers of the clinical record. Each thing the model names has its
// own type around a UUID, so an encounter id handed where a patient id is
// expected does not compile. IdempotencyKey is the caller-chosen key of a
// write, validated when it is made.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kv {

// A 128-bit UUID. Text in the canonical 8-4-4-4-12 form, read in either case.
struct UUID {
  std::array<std::uint8_t, 16> bytes{};

  // A fresh random version 4 UUID.
  static UUID random();
  // No value unless the text is exactly 36 characters of hexadecimal digits
  // with hyphens after the 8th, 12th, 16th and 20th digit.
  static std::optional<UUID> parse(std::string_view text);

  std::string lowercased() const;
  std::string uppercased() const;

  auto operator<=>(const UUID&) const = default;
};

// One type per tag; two identifiers of the same type are equal exactly when
// their UUIDs are.
template <class Tag>
struct ClinicalRecordIdentifier {
  UUID rawValue;

  // A new identifier around a random UUID.
  ClinicalRecordIdentifier() : rawValue(UUID::random()) {}
  explicit ClinicalRecordIdentifier(UUID rawValue) : rawValue(rawValue) {}

  // Lower case: the form used wherever the record model writes an id as text.
  std::string description() const { return rawValue.lowercased(); }

  auto operator<=>(const ClinicalRecordIdentifier&) const = default;
};

namespace identifier_tag {
struct Tenant;
struct Patient;
struct Encounter;
struct Episode;
struct Practitioner;
struct Organization;
struct ClinicalResource;
struct ClinicalEvent;
struct Document;
}  // namespace identifier_tag

using TenantID = ClinicalRecordIdentifier<identifier_tag::Tenant>;
using PatientID = ClinicalRecordIdentifier<identifier_tag::Patient>;
using EncounterID = ClinicalRecordIdentifier<identifier_tag::Encounter>;
using EpisodeID = ClinicalRecordIdentifier<identifier_tag::Episode>;
using PractitionerID = ClinicalRecordIdentifier<identifier_tag::Practitioner>;
using OrganizationID = ClinicalRecordIdentifier<identifier_tag::Organization>;
using ClinicalResourceID = ClinicalRecordIdentifier<identifier_tag::ClinicalResource>;
using ClinicalEventID = ClinicalRecordIdentifier<identifier_tag::ClinicalEvent>;
using DocumentID = ClinicalRecordIdentifier<identifier_tag::Document>;

// Only made by fromRaw, so every key in the system is a valid one. Compared
// exactly, case included.
class IdempotencyKey {
 public:
  // Trims white space and line breaks; then 1 to 128 characters, each an ASCII
  // letter or digit or one of - _ : . (no value otherwise).
  static std::optional<IdempotencyKey> fromRaw(std::string_view text);

  const std::string& rawValue() const noexcept { return rawValue_; }

  bool operator==(const IdempotencyKey&) const = default;

 private:
  explicit IdempotencyKey(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  std::string rawValue_;
};

}  // namespace kv

template <>
struct std::hash<kv::UUID> {
  std::size_t operator()(const kv::UUID& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      high = (high << 8) | uuid.bytes[i];
      low = (low << 8) | uuid.bytes[i + 8];
    }
    return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
  }
};

template <class Tag>
struct std::hash<kv::ClinicalRecordIdentifier<Tag>> {
  std::size_t operator()(const kv::ClinicalRecordIdentifier<Tag>& id) const noexcept {
    return std::hash<kv::UUID>{}(id.rawValue);
  }
};

template <>
struct std::hash<kv::IdempotencyKey> {
  std::size_t operator()(const kv::IdempotencyKey& key) const noexcept {
    return std::hash<std::string>{}(key.rawValue());
  }
};
