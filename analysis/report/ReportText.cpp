#include "report/ReportText.h"

#include <charconv>
#include <cmath>

#include "core/Host.h"

namespace velmaris {

namespace {

struct PatternShape {
  const char* prefix;      // literal text in front of the number
  const char* suffix;      // literal text behind it
  int minIntegerDigits;    // "0" placeholders in front of the point
  int fractionDigits;      // placeholders behind the point
  bool trimFractionZeros;  // the fraction placeholders are "#"
  bool hasPoint;           // the pattern writes a decimal separator
  bool percent;            // the value is shown times 100
};

PatternShape ShapeOf(Pattern pattern) {
  switch (pattern) {
    case Pattern::Megabytes: return {"", "", 0, 2, true, true, false};      // "#.##"
    case Pattern::Minutes: return {"", ":", 2, 0, false, false, false};     // "00:"
    case Pattern::Seconds: return {"", "", 2, 2, false, true, false};       // "00.00"
    case Pattern::Percent: return {"", "%", 1, 3, false, true, true};       // "0.000%"
    case Pattern::ElapsedTime: return {" ", "", 1, 2, false, true, false};  // " 0.00"
  }
  return {"", "", 0, 0, false, false, false};
}

// A non-negative decimal number as digits, `point` of them before the decimal point (fewer than
// zero or more than there are digits where the number is very small or very large).
struct Decimal {
  std::string digits;
  int point = 0;
};

// The shortest decimal form that reads back as the same value, which is what a person sees and
// so what decides the rounding of a half.
template <typename Real>
Decimal ShortestDecimal(Real magnitude) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  Decimal decimal;
  if (result.ec != std::errc()) return {"0", 1};  // cannot be: the longest form takes 24 characters
  const char* p = text;
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p != '.') decimal.digits.push_back(*p);
  }
  int exponent = 0;
  if (p != result.ptr) {
    const char* first = p + 1;
    if (first != result.ptr && *first == '+') ++first;
    std::from_chars(first, result.ptr, exponent);
  }
  decimal.point = exponent + 1;
  return decimal;
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

std::string Render(bool negative, const Decimal& decimal, Pattern pattern, const std::string& separator) {
  const PatternShape shape = ShapeOf(pattern);
  const int point = decimal.point + (shape.percent ? 2 : 0);  // times 100 is a shift
  const int length = static_cast<int>(decimal.digits.size());

  std::string integer;
  std::string fraction;
  if (point <= 0) {
    fraction = std::string(static_cast<std::size_t>(-point), '0') + decimal.digits;
  } else if (point >= length) {
    integer = decimal.digits + std::string(static_cast<std::size_t>(point - length), '0');
  } else {
    integer = decimal.digits.substr(0, static_cast<std::size_t>(point));
    fraction = decimal.digits.substr(static_cast<std::size_t>(point));
  }

  const auto kept = static_cast<std::size_t>(shape.fractionDigits);
  if (fraction.size() > kept) {
    const bool roundUp = fraction[kept] >= '5';  // a half goes away from zero
    fraction.resize(kept);
    if (roundUp) {
      std::string all = integer + fraction;
      Increment(all);
      integer = all.substr(0, all.size() - kept);
      fraction = all.substr(all.size() - kept);
    }
  }
  fraction.resize(kept, '0');

  const auto firstDigit = integer.find_first_not_of('0');
  integer = firstDigit == std::string::npos ? std::string() : integer.substr(firstDigit);
  const bool isZero = integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
  if (integer.size() < static_cast<std::size_t>(shape.minIntegerDigits)) {
    integer.insert(0, static_cast<std::size_t>(shape.minIntegerDigits) - integer.size(), '0');
  }
  if (shape.trimFractionZeros) {
    const auto last = fraction.find_last_not_of('0');
    fraction.resize(last == std::string::npos ? 0 : last + 1);
  }

  std::string text = shape.prefix;
  if (negative && !isZero) text += '-';
  text += integer;
  if (shape.hasPoint) text += separator + fraction;
  text += shape.suffix;
  return text;
}

template <typename Real>
std::string FormatReal(Real value, Pattern pattern, const std::string& separator) {
  // Callers pass finite values only; anything else is shown as zero rather than as garbage.
  if (!std::isfinite(value)) value = 0;
  return Render(std::signbit(value), ShortestDecimal(std::fabs(value)), pattern, separator);
}

}  // namespace

void AppendLine(Host& host, const std::string& newLine, const std::string& piece) {
  host.AppendReport(piece + newLine);
}

std::string IntToText(std::int64_t value) { return std::to_string(value); }

std::string ShortestText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

std::string FixedText(double value, int decimals) {
  char text[128];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(text, end) : ShortestText(value);
}

std::string FormatValue(double value, Pattern pattern, const std::string& decimalSeparator) {
  return FormatReal(value, pattern, decimalSeparator);
}

std::string FormatValue(float value, Pattern pattern, const std::string& decimalSeparator) {
  return FormatReal(value, pattern, decimalSeparator);
}

}  // namespace velmaris
