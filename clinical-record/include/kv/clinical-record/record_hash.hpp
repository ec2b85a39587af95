/*
 * Declares one hashValue overload per record value type and specializes std::hash for each by
 * forwarding to it, so unordered_map and unordered_set take these types through the standard hash
 * without a custom hasher argument. The overloads are only declared here, and whatever they
 * compute must give equal values equal hashes.
 */
#pragma once
// Hashing of the record's value types, consistent with their equality, so any
// of them can key an unordered container. Identifiers and keys hash in
// identifiers.hpp.

#include <cstddef>
#include <functional>

#include "kv/clinical-record/access_context.hpp"
#include "kv/clinical-record/resource_version.hpp"

namespace kv {

std::size_t hashValue(const ClinicalBreakGlass& breakGlass);
std::size_t hashValue(const ClinicalAccessContext& context);
std::size_t hashValue(const ClinicalAttestation& attestation);
std::size_t hashValue(const ClinicalProvenance& provenance);
std::size_t hashValue(const ClinicalResourcePayload& payload);
// Versions compare equal when their field contents match even if they are stored apart, so this
// hash has to come from the contents and not from the shared field pointer.
std::size_t hashValue(const ClinicalResourceVersion& version);

}  // namespace kv

template <>
struct std::hash<kv::ClinicalBreakGlass> {
  std::size_t operator()(const kv::ClinicalBreakGlass& value) const { return kv::hashValue(value); }
};

template <>
struct std::hash<kv::ClinicalAccessContext> {
  std::size_t operator()(const kv::ClinicalAccessContext& value) const { return kv::hashValue(value); }
};

template <>
struct std::hash<kv::ClinicalAttestation> {
  std::size_t operator()(const kv::ClinicalAttestation& value) const { return kv::hashValue(value); }
};

template <>
struct std::hash<kv::ClinicalProvenance> {
  std::size_t operator()(const kv::ClinicalProvenance& value) const { return kv::hashValue(value); }
};

template <>
struct std::hash<kv::ClinicalResourcePayload> {
  std::size_t operator()(const kv::ClinicalResourcePayload& value) const { return kv::hashValue(value); }
};

template <>
struct std::hash<kv::ClinicalResourceVersion> {
  std::size_t operator()(const kv::ClinicalResourceVersion& value) const { return kv::hashValue(value); }
};
