#include "codec.h"

#include <array>
#include <bit>
#include <cstring>

namespace sevenplus {
namespace {

// The bytes outside the code alphabet: control characters and the blank,
// '*', DEL, 0x91, 0x93 and 0xFD..0xFF. Written without branches, so a run
// of bytes is checked many at a time.
constexpr bool Foreign(unsigned char c) {
  return (c <= 0x20) | (c == 0x2A) | (c == 0x7F) | (c == 0x91) | (c == 0x93) | (c >= 0xFD);
}

#if defined(__GNUC__)
#define SEVENPLUS_UNROLL _Pragma("GCC unroll 68")
#else
#define SEVENPLUS_UNROLL
#endif

struct Tables {
  std::array<unsigned char, 216> digitChar{};
  std::array<unsigned char, 256> charDigit{};
  std::array<std::uint16_t, 256> crc{};
  // zeroRun[j][c]: the register after feeding j zero bytes to register c.
  // The register update is linear, so a changed byte's effect on the
  // final CRC is read from this table instead of running the CRC again.
  std::array<std::array<std::uint16_t, 256>, 68> zeroRun{};
  // zeroRun8Hi[h]: the register after feeding 8 zero bytes to h << 8.
  // With it, 8 bytes are taken in one step (see Run8).
  std::array<std::uint16_t, 256> zeroRun8Hi{};

  Tables() {
    int d = 0;
    for (int c = 0; c < 256; ++c)
      if (!Foreign(static_cast<unsigned char>(c))) digitChar[static_cast<std::size_t>(d++)] = static_cast<unsigned char>(c);
    charDigit.fill(kNoDigit);
    for (int i = 0; i < 216; ++i) charDigit[digitChar[i]] = static_cast<unsigned char>(i);
    for (int n = 0; n < 256; ++n) {
      std::uint16_t r = static_cast<std::uint16_t>(n << 8);
      for (int k = 0; k < 8; ++k)
        r = static_cast<std::uint16_t>((r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1));
      crc[n] = r;
    }
    for (int c = 0; c < 256; ++c) zeroRun[0][c] = static_cast<std::uint16_t>(c);
    for (std::size_t j = 1; j < zeroRun.size(); ++j)
      for (int c = 0; c < 256; ++c) {
        std::uint16_t r = zeroRun[j - 1][c];
        zeroRun[j][c] = static_cast<std::uint16_t>(crc[r >> 8] ^ ((r & 0xFF) << 8));
      }
    for (int h = 0; h < 256; ++h) {
      std::uint16_t r = static_cast<std::uint16_t>(h << 8);
      for (int k = 0; k < 8; ++k) r = static_cast<std::uint16_t>(crc[r >> 8] ^ ((r & 0xFF) << 8));
      zeroRun8Hi[h] = r;
    }
  }
};

// Each table is made once, when first needed.
template <typename Table>
const Table& Once() {
  static const Table table;
  return table;
}

const Tables& T() { return Once<Tables>(); }

// Two digits at a time: an encoder
// writes a number below 216² as two characters, least significant first;
// a decoder reads two characters c0 c1 as the value of c0 plus 216 times
// that of c1 (foreign characters count as kNoDigit, as one at a time).
struct DigitPairs {
  std::array<std::array<char, 2>, 216 * 216> chars{};
  DigitPairs() {
    const Tables& t = T();
    for (std::size_t x = 0; x < chars.size(); ++x)
      chars[x] = {static_cast<char>(t.digitChar[x % 216]), static_cast<char>(t.digitChar[x / 216])};
  }
};

struct PairValues {
  std::array<std::uint16_t, 1 << 16> value{};
  PairValues() {
    const Tables& t = T();
    for (unsigned c0 = 0; c0 < 256; ++c0)
      for (unsigned c1 = 0; c1 < 256; ++c1)
        value[c0 | c1 << 8] = static_cast<std::uint16_t>(t.charDigit[c0] + 216u * t.charDigit[c1]);
  }
};

inline std::uint32_t PairValue(const PairValues& p, const unsigned char* s) {
  return p.value[static_cast<unsigned>(s[0]) | static_cast<unsigned>(s[1]) << 8];
}

inline std::uint16_t Step(const Tables& t, std::uint16_t r, unsigned char b) {
  return static_cast<std::uint16_t>(t.crc[r >> 8] ^ (((r & 0xFF) << 8) | b));
}

// The register update is linear: feeding bytes b0..b7 to register r gives
// the register fed with eight zero bytes, XOR each byte fed with the zero
// bytes that follow it. The eight lookups do not depend on each other.
inline std::uint16_t Run8(const Tables& t, std::uint16_t r, const unsigned char* p) {
  std::uint16_t x = static_cast<std::uint16_t>(t.zeroRun[8][r & 0xFF] ^ t.zeroRun8Hi[r >> 8]);
  for (int i = 0; i < 8; ++i) x ^= t.zeroRun[static_cast<std::size_t>(7 - i)][p[i]];
  return x;
}

// The line CRCs start from a zero register, so each is the XOR of what
// every character contributes on its own: character c followed by j more
// characters contributes zeroRun[j][c]. The lookups do not depend on each
// other, unlike a register taken from step to step.

// The CRC of the first `count` characters of a line taken in order
// (forwards) or from the last to the first: the character at position i
// is followed by count - 1 - i characters, or by i.
template <int count, bool forwards>
std::uint16_t LineCrc(const char* s) {
  const Tables& t = T();
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  auto contribution = [&](int i) {
    return t.zeroRun[static_cast<std::size_t>(forwards ? count - 1 - i : i)][u[i]];
  };
  std::uint16_t a = 0, b = 0;  // two chains of XORs, to run side by side
  SEVENPLUS_UNROLL
  for (int i = 0; i + 1 < count; i += 2) {
    a ^= contribution(i);
    b ^= contribution(i + 1);
  }
  if (count % 2) a ^= contribution(count - 1);
  return static_cast<std::uint16_t>(a ^ b);
}

// CRC-15 over positions 66..0 in reverse order.
std::uint16_t Crc15(const char* s) { return static_cast<std::uint16_t>(LineCrc<67, false>(s) & 0x7FFF); }

// CRC-14 over positions 0..63 in order.
std::uint16_t Crc14(const char* s) { return static_cast<std::uint16_t>(LineCrc<64, true>(s) & 0x3FFF); }

// A group of 31 bytes is a 248-bit number cut into eight 31-bit values,
// most significant first. Held as four 64-bit words (the last one's low
// byte unused), value k is bits 31k..31k+30 counted from the top.
inline std::uint64_t BigEndian(std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) return v;
#if defined(__GNUC__)
  return __builtin_bswap64(v);
#else
  std::uint64_t r = 0;
  for (int i = 0; i < 8; ++i, v >>= 8) r = (r << 8) | (v & 0xFF);
  return r;
#endif
}

inline std::uint64_t LoadBig(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return BigEndian(v);
}

inline void StoreBig(std::uint64_t v, unsigned char* p) {
  v = BigEndian(v);
  std::memcpy(p, &v, 8);
}

// The last word is read from one byte before it, so that no byte after
// the group is read.
inline void SplitGroup(const unsigned char* in, std::uint32_t v[8]) {
  const std::uint64_t w0 = LoadBig(in), w1 = LoadBig(in + 8), w2 = LoadBig(in + 16), w3 = LoadBig(in + 23) << 8;
  constexpr std::uint64_t kMask = 0x7FFFFFFF;
  v[0] = static_cast<std::uint32_t>(w0 >> 33);
  v[1] = static_cast<std::uint32_t>((w0 >> 2) & kMask);
  v[2] = static_cast<std::uint32_t>(((w0 << 29) | (w1 >> 35)) & kMask);
  v[3] = static_cast<std::uint32_t>((w1 >> 4) & kMask);
  v[4] = static_cast<std::uint32_t>(((w1 << 27) | (w2 >> 37)) & kMask);
  v[5] = static_cast<std::uint32_t>((w2 >> 6) & kMask);
  v[6] = static_cast<std::uint32_t>(((w2 << 25) | (w3 >> 39)) & kMask);
  v[7] = static_cast<std::uint32_t>((w3 >> 8) & kMask);
}

// Writes the 31 bytes of a group and one spare byte after them.
inline void JoinGroup(const std::uint32_t v[8], unsigned char* out) {
  auto at = [&](int k) { return static_cast<std::uint64_t>(v[k] & 0x7FFFFFFFu); };
  StoreBig((at(0) << 33) | (at(1) << 2) | (at(2) >> 29), out);
  StoreBig((at(2) << 35) | (at(3) << 4) | (at(4) >> 27), out + 8);
  StoreBig((at(4) << 37) | (at(5) << 6) | (at(6) >> 25), out + 16);
  StoreBig((at(6) << 39) | (at(7) << 8), out + 24);
}

int StoredCrc15(unsigned char a, unsigned char b) {
  unsigned lo = CharDigit(a), hi = CharDigit(b);
  if (lo == kNoDigit || hi == kNoDigit) return -1;
  return static_cast<int>(lo + 216 * hi);
}

// The first 0xB0 0xB1 pair, or npos.
std::size_t MarkerPos(std::string_view line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) == 0xB0 && static_cast<unsigned char>(line[i + 1]) == 0xB1)
      return i;
  return std::string_view::npos;
}

[[nodiscard]] bool CandidateOk(const char* cand, bool markedLine) {
  std::string_view v(cand, kLineChars);
  if (markedLine) return MiniCrcValid(v);
  return CheckCodeLine(v, nullptr);
}

// One character too many: each one is left out in turn.
[[nodiscard]] bool RepairExtraCharacter(std::string& line, int stored, bool markedLine) {
  const char* s = line.data();
  char cand[kLineChars];
  for (int j = 66; j >= -1; --j) {
    std::size_t drop = static_cast<std::size_t>(j + 1);
    std::memcpy(cand, s, drop);
    std::memcpy(cand + drop, s + drop + 1, kLineChars - drop);
    if (Crc15(cand) == stored && CandidateOk(cand, markedLine)) {
      line.assign(cand, kLineChars);
      return true;
    }
  }
  return false;
}

// Wrong (69 characters) or lost (68 characters) character at position j.
// The CRC-15 runs over positions 66..0; the candidate byte c sits at
// position j:
//   final = zeroRun[j](head_j ^ c) ^ tail_j
// where head_j is the register after the positions above j (fed one zero
// step) and tail_j the CRC of positions j-1..0 from zero. For header and
// stop lines (markedLine) a blank takes the place of the last digit value.
[[nodiscard]] bool RepairWrongOrLost(std::string& line, int stored, bool markedLine) {
  const Tables& t = T();
  const char* s = line.data();
  const bool lost = line.size() == 68;
  auto candByte = [&](int k) -> unsigned char {
    return (markedLine && k == 215) ? static_cast<unsigned char>(' ') : t.digitChar[static_cast<std::size_t>(k)];
  };
  char cand[kLineChars];
  // Candidate position i (i != j) holds s[i] below j, and s[i] (wrong) or
  // s[i-1] (lost) above j.
  std::uint16_t tail[67];
  tail[0] = 0;
  for (int j = 1; j <= 66; ++j)  // tail[j] = CRC over s[j-1], ..., s[0]
    tail[j] = static_cast<std::uint16_t>(t.zeroRun[static_cast<std::size_t>(j - 1)][static_cast<unsigned char>(s[j - 1])] ^ tail[j - 1]);
  std::uint16_t head = 0;  // register after candidate positions 66..j+1
  for (int j = 66; j >= 0; --j) {
    if (j < 66) {
      unsigned char above = static_cast<unsigned char>(lost ? s[j] : s[j + 1]);
      head = Step(t, head, above);
    }
    std::uint16_t base = static_cast<std::uint16_t>(t.crc[head >> 8] ^ ((head & 0xFF) << 8));
    std::uint16_t baseRun = base;
    for (int i = 0; i < j; ++i) baseRun = static_cast<std::uint16_t>(t.crc[baseRun >> 8] ^ ((baseRun & 0xFF) << 8));
    const auto& run = t.zeroRun[static_cast<std::size_t>(j)];
    for (int k = 0; k < 216; ++k) {
      unsigned char c = candByte(k);
      if (((baseRun ^ run[c] ^ tail[j]) & 0x7FFF) != stored) continue;
      if (lost) {
        std::memcpy(cand, s, static_cast<std::size_t>(j));
        cand[j] = static_cast<char>(c);
        std::memcpy(cand + j + 1, s + j, static_cast<std::size_t>(kLineChars - 1 - j));
      } else {
        std::memcpy(cand, s, kLineChars);
        cand[j] = static_cast<char>(c);
      }
      if (CandidateOk(cand, markedLine)) {
        line.assign(cand, kLineChars);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

unsigned char DigitChar(int digit) { return T().digitChar[static_cast<std::size_t>(digit)]; }
unsigned char CharDigit(unsigned char c) { return T().charDigit[c]; }

std::uint16_t CrcStep(std::uint16_t reg, unsigned char b) { return Step(T(), reg, b); }

std::uint16_t CrcRun(std::uint16_t reg, const void* data, std::size_t n) {
  const Tables& t = T();
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) reg = Run8(t, reg, p + i);
  for (; i < n; ++i) reg = Step(t, reg, p[i]);
  return reg;
}

void EncodeCodeLine(const unsigned char* data, unsigned lineNo, char* out) {
  const Tables& t = T();
  const DigitPairs& pairs = Once<DigitPairs>();
  for (int group = 0; group < 2; ++group) {
    std::uint32_t v[8];
    SplitGroup(data + 31 * group, v);
    char* o = out + 32 * group;
    for (int k = 0; k < 8; ++k) {
      // Four digits, least significant first: two pairs. v < 2^31, so the
      // high pair is below 216² too.
      const std::uint32_t high = v[k] / 46656, low = v[k] - high * 46656;
      std::memcpy(o + 4 * k, pairs.chars[low].data(), 2);
      std::memcpy(o + 4 * k + 2, pairs.chars[high].data(), 2);
    }
  }
  std::uint32_t v = ((lineNo & 0x1FFu) << 14) | Crc14(out);
  out[64] = static_cast<char>(t.digitChar[v % 216]);
  out[65] = static_cast<char>(t.digitChar[(v / 216) % 216]);
  out[66] = static_cast<char>(t.digitChar[v / 46656]);
  std::uint16_t c = Crc15(out);
  out[67] = static_cast<char>(t.digitChar[c % 216]);
  out[68] = static_cast<char>(t.digitChar[c / 216]);
}

bool CheckCodeLine(std::string_view line, unsigned* lineNo) {
  if (line.size() < 67) return false;
  const Tables& t = T();
  const auto* u = reinterpret_cast<const unsigned char*>(line.data());
  unsigned char foreign = 0;  // a byte-wide flag, so the loop runs 16 bytes at a time where it can
  for (int i = 0; i < 64; ++i) foreign |= static_cast<unsigned char>(Foreign(u[i]));
  if (foreign | Foreign(u[64]) | Foreign(u[65]) | Foreign(u[66])) return false;
  std::uint32_t v = t.charDigit[static_cast<unsigned char>(line[64])] +
                    216u * t.charDigit[static_cast<unsigned char>(line[65])] +
                    46656u * t.charDigit[static_cast<unsigned char>(line[66])];
  if ((v & 0x3FFF) != Crc14(line.data())) return false;
  if (lineNo) *lineNo = (v >> 14) & 0x1FF;
  return true;
}

void DecodeCodeLine(std::string_view line, unsigned char* out) {
  const PairValues& pairs = Once<PairValues>();
  const auto* u = reinterpret_cast<const unsigned char*>(line.data());
  unsigned char bytes[64];  // two groups of 31 bytes, each stored with one byte to spare
  for (int group = 0; group < 2; ++group) {
    const unsigned char* in = u + 32 * group;
    std::uint32_t v[8];
    for (int k = 0; k < 8; ++k) v[k] = PairValue(pairs, in + 4 * k) + 46656u * PairValue(pairs, in + 4 * k + 2);
    JoinGroup(v, bytes + 32 * group);
  }
  std::memcpy(out, bytes, 31);
  std::memcpy(out + 31, bytes + 32, 31);
}

void FinishMarkedLine(char* line, unsigned char flag) {
  line[62] = static_cast<char>(0xB0);
  line[63] = static_cast<char>(0xB1);
  line[64] = static_cast<char>(0xB2);
  line[65] = static_cast<char>(flag);
  line[66] = static_cast<char>(DigitChar(CrcRun(0, line, 66) % 216));
  std::uint16_t c = Crc15(line);
  line[67] = static_cast<char>(DigitChar(c % 216));
  line[68] = static_cast<char>(DigitChar(c / 216));
}

bool HasMarker(std::string_view line) { return MarkerPos(line) != std::string_view::npos; }

bool MiniCrcValid(std::string_view line) {
  std::size_t p = MarkerPos(line);
  if (p == std::string_view::npos || p + 4 >= line.size()) return false;
  std::uint16_t r = CrcRun(0, line.data(), p + 4);
  return static_cast<unsigned char>(line[p + 4]) == DigitChar(r % 216);
}

bool RepairLine(std::string& line, bool markedLine) {
  const Tables& t = T();
  const std::size_t m = line.size();
  if (m < 68 || m > 70) return false;
  const char* s = line.data();
  // A code line can be mended only if at most one character is foreign.
  if (!markedLine) {
    int foreign = 0;
    for (std::size_t i = 0; i < m; ++i)
      if (t.charDigit[static_cast<unsigned char>(s[i])] == kNoDigit) ++foreign;
    if (foreign > 1) return false;
  }
  const int stored = StoredCrc15(static_cast<unsigned char>(s[m - 2]), static_cast<unsigned char>(s[m - 1]));
  if (stored < 0) return false;
  return m == 70 ? RepairExtraCharacter(line, stored, markedLine) : RepairWrongOrLost(line, stored, markedLine);
}

bool CheckOrRepairCodeLine(std::string_view received, std::string& mended, SoundLine& sound) {
  sound.repaired = false;
  if (CheckCodeLine(received, &sound.number)) {
    sound.text = received;
    return true;
  }
  mended.assign(received);
  if (!RepairLine(mended, false) || !CheckCodeLine(mended, &sound.number)) return false;
  sound.text = mended;
  sound.repaired = true;
  return true;
}

std::uint16_t TextCrcChunk(std::uint16_t reg, std::string_view chunk) {
  if (!chunk.empty()) reg = CrcRun(reg, chunk.data(), chunk.size() - 1);
  return CrcStep(reg, '\n');
}

std::uint16_t TextCrcLine(std::uint16_t reg, std::string_view line) {
  // The reader hands a line over in pieces of at most 80 bytes, the line
  // end counting as one byte of the last piece.
  std::string full(line);
  full.push_back('\n');
  for (std::size_t pos = 0; pos < full.size(); pos += 80)
    reg = TextCrcChunk(reg, std::string_view(full).substr(pos, 80));
  return reg;
}

}  // namespace sevenplus
