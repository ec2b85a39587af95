#pragma once
// Base-10 floating decimal for clinical arithmetic: 38 significant digits, a
// bounded exponent and a not-a-number value. No value ever passes through
// binary floating point.
//
// Rules:
// - +, -, * and / are exact; a result that needs more than 38 significant
//   digits is rounded to the nearest representable value, halves away from
//   zero. Division by zero, any operation with NaN and an overflow give NaN.
// - A value is coefficient × 10^exponent with coefficient < 10^38 and
//   exponent in [minExponent, maxExponent]. A result finer than 10^minExponent
//   is rounded (halves away from zero) at that digit, so tiny values fade to 0.
// - Zero has no sign: "-0" and 0 − 0 are the same zero.
// - Comparisons are exact and numeric (1.50 == 1.5). NaN is unordered: every
//   comparison with NaN is false except !=, NaN included (NaN != NaN). Ask
//   isNaN() explicitly.

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

class Decimal {
 public:
  static constexpr int maxDigits = 38;
  static constexpr int minExponent = -128;
  static constexpr int maxExponent = 127;

  // Zero.
  constexpr Decimal() = default;

  // Exact conversion from any integer type (every 64-bit integer fits).
  template <std::integral T>
  requires(!std::same_as<T, bool>)
      Decimal(T value) {  // NOLINT: implicit by design, so that 24 or 1000 read as exact decimals
    if constexpr (std::signed_integral<T>) {
      setInteger(value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value),
                 value < 0);
    } else {
      setInteger(static_cast<std::uint64_t>(value), false);
    }
  }

  // Binary floating point never becomes a Decimal: 0.1 is not one tenth.
  Decimal(float) = delete;
  Decimal(double) = delete;
  Decimal(long double) = delete;

  static Decimal nan();

  // coefficient × 10^exponent, rounded to 38 digits if needed (scaled(15, -1) is 1.5).
  static Decimal scaled(std::int64_t coefficient, int exponent);

  // Plain decimal text: an optional leading "+" or "-", digits, at most one "."
  // with digits on at least one side ("12", "-0.5", ".5", "5."). Anything else
  // (empty text, spaces, units, commas, exponents, "NaN", "inf") is refused.
  // Digits beyond the 38th significant one are rounded half away from zero, as
  // arithmetic results are. Values beyond the exponent range are refused;
  // values finer than 10^minExponent are rounded at that digit.
  static std::optional<Decimal> parse(std::string_view text);

  // Plain notation: never an exponent, no grouping, no trailing zeros after
  // the point, "-" only for negative values ("150", "12.5", "-0.25"). NaN
  // prints "NaN" (which parse does not accept back).
  std::string toString() const;

  bool isNaN() const { return nan_; }
  bool isZero() const { return !nan_ && high_ == 0 && low_ == 0; }
  bool isNegative() const { return !nan_ && negative_; }

  // Rounded to `scale` digits after the point, halves away from zero (a
  // negative scale rounds to tens, hundreds, ...). NaN stays NaN.
  Decimal rounded(int scale) const;

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
  Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::partial_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  void setInteger(std::uint64_t magnitude, bool negative);

  // The coefficient as two 64-bit halves keeps the wide-integer library out
  // of this header; the arithmetic lives in decimal.cpp.
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
  std::int32_t exponent_ = 0;
  bool negative_ = false;
  bool nan_ = false;

  friend struct DecimalAccess;
};

// Writes toString() (for diagnostics and test output).
std::ostream& operator<<(std::ostream& out, const Decimal& value);

}  // namespace kv
