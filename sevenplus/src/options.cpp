// The switches of one call (-k, -ka, -Q, -f, -p, -s, -sb, -sp, -r) and the
// part sizes they ask for.
#include <algorithm>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

// Part numbers are read like C integers: 0x.. hexadecimal, a leading 0 octal.
[[nodiscard]] bool ParseCNumber(std::string_view word, long& out) {
  if (word.empty()) return false;
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  } else if (word.size() > 1 && word[0] == '0') {
    base = 8;
    word.remove_prefix(1);
  }
  long value = 0;
  for (char c : word) {
    const int digit = DigitValue(c);
    if (digit < 0 || digit >= base) return false;
    value = value * base + digit;
    if (value > 100000) value = 100000;
  }
  out = value;
  return true;
}

// The part list of -r: "3", "2-5", "-4", "7-", several joined by commas.
[[nodiscard]] bool ParseRanges(std::string_view list, std::vector<PartRange>& out) {
  out.clear();
  while (true) {
    std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    long first = 1, last = 255;
    std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      if (!ParseCNumber(item, first)) return false;
      last = first;
    } else {
      std::string_view left = item.substr(0, dash), right = item.substr(dash + 1);
      if (left.empty() && right.empty()) return false;
      if (!left.empty() && !ParseCNumber(left, first)) return false;
      if (!right.empty() && !ParseCNumber(right, last)) return false;
    }
    if (first > last) std::swap(first, last);
    if (first < 1) first = 1;
    if (last < 1) return false;
    out.push_back({first, last});
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
    if (out.size() > 256) return false;
  }
  return true;
}

// A part file costs about 71 bytes per line and two lines for header and
// stop line. A byte count too small for one line gives the default part
// size, and the largest count taken is 36000 bytes.
constexpr long kDefaultBlock = 138 * kDataBytes;
constexpr long kLargestPartBytes = 36000;
constexpr long kSmallestPartBytes = 3 * 71;

}  // namespace

bool Options::WantsPart(int part) const {
  if (!haveRange) return true;
  for (const PartRange& range : ranges)
    if (part >= range.first && part <= range.last) return true;
  return false;
}

Options ParseOptions(const std::vector<std::string>& words) {
  Options options;
  auto numberAt = [&](std::size_t i, long& value) {
    return i < words.size() && ParseNumber(words[i], 10, value, 12);
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') {
      options.names.push_back(word);
      continue;
    }
    const std::string name = Lower(word.substr(1));
    long value = 0;
    if (name == "k") options.kill = true;
    else if (name == "ka") options.kill = options.killAll = true;
    else if (name == "q") options.quiet = true;
    else if (name == "f") options.force = true;
    else if (name == "p") options.packetCr = true;
    else if (name == "sb" || name == "s" || name == "sp") {
      if (numberAt(i + 1, value)) {
        ++i;
        options.sizeValue = std::min<long>(value, 999999999L);
        options.size = name == "sb" ? Options::Size::Bytes
                       : name == "s" ? Options::Size::Lines
                                     : Options::Size::Parts;
      } else if (name == "s") {
        options.size = Options::Size::Lines;
        options.sizeValue = kMaxLinesPerPart;
      }
    } else if (name == "r") {
      options.haveRange = true;
      if (i + 1 < words.size()) {
        ++i;
        options.rangeBad = !ParseRanges(words[i], options.ranges);
      } else {
        options.rangeBad = true;
      }
    }
    // Other switches (-y, -g and those of features the servers do not use)
    // change nothing here: outputs are always replaced without a question.
  }
  return options;
}

long RequestedBlock(const Options& options, std::int64_t fileSize) {
  switch (options.size) {
    case Options::Size::Default:
      return kDefaultBlock;
    case Options::Size::Bytes: {
      long bytes = options.sizeValue;
      if (bytes < kSmallestPartBytes) return kDefaultBlock;
      if (bytes > kLargestPartBytes) bytes = kLargestPartBytes;
      return (bytes / 71 - 2) * kDataBytes;
    }
    case Options::Size::Lines:
      return std::min<long>(options.sizeValue, 100000) * kDataBytes;
    case Options::Size::Parts: {
      if (options.sizeValue <= 0) return 0;
      std::int64_t lines = (fileSize + kDataBytes - 1) / kDataBytes;
      std::int64_t perPart = (lines + options.sizeValue - 1) / options.sizeValue;
      return static_cast<long>(std::min<std::int64_t>(perPart, 100000) * kDataBytes);
    }
  }
  return kDefaultBlock;
}

std::uint64_t CorrectionLimit(const Options& options) {
  if (options.size == Options::Size::Default) return 9940;
  long block = RequestedBlock(options, kMaxFileSize);
  if (block <= 0) return 9940;
  return static_cast<std::uint64_t>(block / kDataBytes) * 71;
}

}  // namespace sevenplus
