#include "kv/core/decimal.hpp"

#include <algorithm>
#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <ostream>

namespace kv {

namespace {

// Every exact intermediate fits: two coefficients aligned across the whole
// exponent range need 38 + 255 digits, a dividend scaled for division 38 + 78.
using Wide = boost::multiprecision::uint1024_t;

constexpr int largestPower = 308;  // 10^308 < 2^1024
// Extra quotient digits: a 38-digit dividend scaled by 10^78 over a divisor
// below 10^38 leaves at least 40 digits, so the rounding digit is exact.
constexpr int divisionScale = 78;

const std::array<Wide, largestPower + 1>& powersOfTen() {
  static const auto table = [] {
    std::array<Wide, largestPower + 1> powers;
    powers[0] = 1;
    for (int i = 1; i <= largestPower; ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  return table;
}

const Wide& pow10(long long n) { return powersOfTen()[static_cast<std::size_t>(n)]; }

// Number of decimal digits of a non-zero value.
long long digitCount(const Wide& value) {
  const auto& powers = powersOfTen();
  return std::upper_bound(powers.begin(), powers.end(), value) - powers.begin();
}

// value ÷ 10^drop, rounded half away from zero (the value is a magnitude).
Wide droppingDigits(const Wide& value, long long drop) {
  if (drop <= 0) return value;
  if (drop > digitCount(value)) return 0;  // below a tenth of the last kept unit
  const Wide& unit = pow10(drop);
  Wide quotient = value / unit;
  if (value % unit >= unit / 2) ++quotient;
  return quotient;
}

}  // namespace

struct DecimalAccess {
  static Wide coefficient(const Decimal& d) { return (Wide(d.high_) << 64) | Wide(d.low_); }

  // The one place where values are made: rounds to 38 digits and to the
  // smallest exponent in a single step (no double rounding), then picks the
  // canonical form (fewest coefficient digits) so that equal values have
  // equal fields.
  static Decimal make(bool negative, Wide coefficient, long long exponent) {
    if (coefficient == 0) return Decimal{};
    const long long drop =
        std::max({0LL, digitCount(coefficient) - Decimal::maxDigits, Decimal::minExponent - exponent});
    if (drop > 0) {
      coefficient = droppingDigits(coefficient, drop);
      exponent += drop;
      if (coefficient == 0) return Decimal{};
      if (coefficient == pow10(Decimal::maxDigits)) {  // 99…9 rounded up into a 39th digit
        coefficient /= 10;
        ++exponent;
      }
    }
    while (exponent < Decimal::maxExponent && coefficient % 10 == 0) {
      coefficient /= 10;
      ++exponent;
    }
    while (exponent > Decimal::maxExponent && coefficient < pow10(Decimal::maxDigits - 1)) {
      coefficient *= 10;
      --exponent;
    }
    if (exponent > Decimal::maxExponent) return Decimal::nan();

    Decimal result;
    result.low_ = static_cast<std::uint64_t>(coefficient & Wide(~std::uint64_t{0}));
    result.high_ = static_cast<std::uint64_t>(coefficient >> 64);
    result.exponent_ = static_cast<std::int32_t>(exponent);
    result.negative_ = negative;
    return result;
  }

  // Both magnitudes on the smaller of the two exponents.
  static std::pair<Wide, Wide> aligned(const Decimal& a, const Decimal& b) {
    const int exponent = std::min(a.exponent_, b.exponent_);
    return {coefficient(a) * pow10(a.exponent_ - exponent), coefficient(b) * pow10(b.exponent_ - exponent)};
  }
};

Decimal Decimal::nan() {
  Decimal result;
  result.nan_ = true;
  return result;
}

void Decimal::setInteger(std::uint64_t magnitude, bool negative) {
  *this = DecimalAccess::make(negative, Wide(magnitude), 0);
}

Decimal Decimal::scaled(std::int64_t coefficient, int exponent) {
  const std::uint64_t magnitude = coefficient < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(coefficient)
                                                  : static_cast<std::uint64_t>(coefficient);
  return DecimalAccess::make(coefficient < 0, Wide(magnitude), exponent);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only the first 39 significant digits are kept: the 39th alone decides a
  // half-away-from-zero rounding, the rest only moves the exponent.
  constexpr long long keptDigits = maxDigits + 1;
  Wide coefficient = 0;
  long long significant = 0;
  long long fractionDigits = 0;
  bool sawDigit = false;
  bool sawPoint = false;
  for (const char c : text) {
    if (c == '.') {
      if (sawPoint) return std::nullopt;
      sawPoint = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    sawDigit = true;
    if (sawPoint) ++fractionDigits;
    if (significant == 0 && c == '0') continue;
    if (significant < keptDigits) coefficient = coefficient * 10 + (c - '0');
    ++significant;
  }
  if (!sawDigit) return std::nullopt;
  const long long exponent = std::max(0LL, significant - keptDigits) - fractionDigits;
  Decimal value = DecimalAccess::make(negative, coefficient, exponent);
  if (value.isNaN()) return std::nullopt;
  return value;
}

std::string Decimal::toString() const {
  if (nan_) return "NaN";
  // The coefficient is below 10^38, so it fits in 128 bits; printing it by hand
  // also keeps GCC 12's false -Wrestrict on Boost's str() out of the build.
  __extension__ using Unsigned128 = unsigned __int128;
  Unsigned128 remaining = (static_cast<Unsigned128>(high_) << 64) | low_;
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(remaining % 10)));
    remaining /= 10;
  } while (remaining != 0);
  std::reverse(digits.begin(), digits.end());
  if (exponent_ >= 0) {
    if (!isZero()) digits.append(static_cast<std::size_t>(exponent_), '0');
  } else {
    const auto fraction = static_cast<std::size_t>(-exponent_);
    if (digits.size() <= fraction) digits.insert(0, fraction - digits.size() + 1, '0');
    digits.insert(digits.size() - fraction, 1, '.');
  }
  return negative_ ? "-" + digits : digits;
}

Decimal Decimal::rounded(int scale) const {
  if (nan_) return *this;
  // Beyond these scales the answer no longer changes (all digits kept, or zero).
  const long long clampedScale = std::clamp(scale, -(maxExponent + maxDigits + 1), -minExponent);
  const long long drop = -clampedScale - exponent_;
  if (drop <= 0) return *this;
  return DecimalAccess::make(negative_, droppingDigits(DecimalAccess::coefficient(*this), drop), exponent_ + drop);
}

Decimal Decimal::operator-() const {
  if (nan_ || isZero()) return *this;
  Decimal result = *this;
  result.negative_ = !negative_;
  return result;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  if (a.nan_ || b.nan_) return Decimal::nan();
  const long long exponent = std::min(a.exponent_, b.exponent_);
  const auto [x, y] = DecimalAccess::aligned(a, b);
  if (a.negative_ == b.negative_) return DecimalAccess::make(a.negative_, x + y, exponent);
  if (x >= y) return DecimalAccess::make(a.negative_, x - y, exponent);
  return DecimalAccess::make(b.negative_, y - x, exponent);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  if (a.nan_ || b.nan_) return Decimal::nan();
  return DecimalAccess::make(a.negative_ != b.negative_, DecimalAccess::coefficient(a) * DecimalAccess::coefficient(b),
                             static_cast<long long>(a.exponent_) + b.exponent_);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (a.nan_ || b.nan_ || b.isZero()) return Decimal::nan();
  // The truncated quotient carries enough digits that its first dropped digit
  // is exact, which is all a halves-away-from-zero rounding looks at.
  const Wide quotient = DecimalAccess::coefficient(a) * pow10(divisionScale) / DecimalAccess::coefficient(b);
  return DecimalAccess::make(a.negative_ != b.negative_, quotient,
                             static_cast<long long>(a.exponent_) - b.exponent_ - divisionScale);
}

bool operator==(const Decimal& a, const Decimal& b) {
  // Canonical forms make equal values field-for-field equal.
  return !a.nan_ && !b.nan_ && a.negative_ == b.negative_ && a.exponent_ == b.exponent_ && a.high_ == b.high_ &&
         a.low_ == b.low_;
}

std::partial_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.nan_ || b.nan_) return std::partial_ordering::unordered;
  const auto [x, y] = DecimalAccess::aligned(a, b);
  if (a.negative_ != b.negative_) {
    return a.negative_ ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (x == y) return std::partial_ordering::equivalent;
  // For two negative values the larger magnitude is the smaller value.
  return (x < y) != a.negative_ ? std::partial_ordering::less : std::partial_ordering::greater;
}

std::ostream& operator<<(std::ostream& out, const Decimal& value) { return out << value.toString(); }

}  // namespace kv
