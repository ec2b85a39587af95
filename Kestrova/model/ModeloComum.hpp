#pragma once
// What every tool object of the workspace shares: the conversions at the
// models' edge and the one way an action reaches the audit trail.

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace kv {

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

inline std::string utf8(const QString& text) { return text.toStdString(); }

// Appends one event to the workspace's audit trail: action and subject.
using Registro = std::function<void(const std::string&, const std::string&)>;

}  // namespace kv
