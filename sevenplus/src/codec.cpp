#include "codec.h"

#include <array>
#include <cstring>

namespace sevenplus {
namespace {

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
    auto add = [&](int from, int to) {
      for (int c = from; c <= to; ++c) digitChar[d++] = static_cast<unsigned char>(c);
    };
    add(0x21, 0x29);
    add(0x2B, 0x7E);
    add(0x80, 0x90);
    add(0x92, 0x92);
    add(0x94, 0xFC);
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

const Tables& T() {
  static const Tables t;
  return t;
}

inline std::uint16_t Step(const Tables& t, std::uint16_t r, unsigned char b) {
  return static_cast<std::uint16_t>(t.crc[r >> 8] ^ (((r & 0xFF) << 8) | b));
}

// The register update is linear: feeding bytes b0..b7 to register r gives
// the register fed with eight zero bytes, XOR each byte fed with the zero
// bytes that follow it. The eight lookups do not depend on each other.
// `step` is +1 to take the bytes forwards from p, -1 to take them backwards.
template <int step>
inline std::uint16_t Run8(const Tables& t, std::uint16_t r, const unsigned char* p) {
  std::uint16_t x = static_cast<std::uint16_t>(t.zeroRun[8][r & 0xFF] ^ t.zeroRun8Hi[r >> 8]);
  for (int i = 0; i < 8; ++i) x ^= t.zeroRun[static_cast<std::size_t>(7 - i)][p[step * i]];
  return x;
}

// CRC-15 over positions 66..0 in reverse order.
std::uint16_t Crc15(const char* s) {
  const Tables& t = T();
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  std::uint16_t r = 0;
  int i = 66;
  for (; i >= 7; i -= 8) r = Run8<-1>(t, r, u + i);
  for (; i >= 0; --i) r = Step(t, r, u[i]);
  return static_cast<std::uint16_t>(r & 0x7FFF);
}

std::uint16_t Crc14(const char* s) {
  return static_cast<std::uint16_t>(CrcRun(0, s, 64) & 0x3FFF);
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

bool CandidateOk(const char* cand, bool markedLine) {
  std::string_view v(cand, kLineChars);
  if (markedLine) return MiniCrcValid(v);
  return CheckCodeLine(v, nullptr);
}

}  // namespace

unsigned char DigitChar(int digit) { return T().digitChar[static_cast<std::size_t>(digit)]; }
unsigned char CharDigit(unsigned char c) { return T().charDigit[c]; }

std::uint16_t CrcStep(std::uint16_t reg, unsigned char b) { return Step(T(), reg, b); }

std::uint16_t CrcRun(std::uint16_t reg, const void* data, std::size_t n) {
  const Tables& t = T();
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) reg = Run8<1>(t, reg, p + i);
  for (; i < n; ++i) reg = Step(t, reg, p[i]);
  return reg;
}

void EncodeCodeLine(const unsigned char* data, unsigned lineNo, char* out) {
  const Tables& t = T();
  for (int group = 0; group < 2; ++group) {
    const unsigned char* in = data + 31 * group;
    char* o = out + 32 * group;
    std::uint64_t acc = 0;
    int bits = 0;
    for (int i = 0; i < 31; ++i) {
      acc = (acc << 8) | in[i];
      bits += 8;
      if (bits >= 31) {
        std::uint32_t v = static_cast<std::uint32_t>((acc >> (bits - 31)) & 0x7FFFFFFFu);
        bits -= 31;
        acc &= (std::uint64_t{1} << bits) - 1;
        for (int k = 0; k < 4; ++k) {
          *o++ = static_cast<char>(t.digitChar[v % 216]);
          v /= 216;
        }
      }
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
  for (int i = 0; i < 67; ++i)
    if (t.charDigit[static_cast<unsigned char>(line[static_cast<std::size_t>(i)])] == kNoDigit) return false;
  std::uint32_t v = t.charDigit[static_cast<unsigned char>(line[64])] +
                    216u * t.charDigit[static_cast<unsigned char>(line[65])] +
                    46656u * t.charDigit[static_cast<unsigned char>(line[66])];
  if ((v & 0x3FFF) != Crc14(line.data())) return false;
  if (lineNo) *lineNo = (v >> 14) & 0x1FF;
  return true;
}

void DecodeCodeLine(std::string_view line, unsigned char* out) {
  const Tables& t = T();
  for (int group = 0; group < 2; ++group) {
    const char* in = line.data() + 32 * group;
    unsigned char* o = out + 31 * group;
    std::uint64_t acc = 0;
    int bits = 0;
    for (int k = 0; k < 8; ++k) {
      std::uint32_t v = 0;
      for (int d = 3; d >= 0; --d) v = v * 216 + t.charDigit[static_cast<unsigned char>(in[4 * k + d])];
      acc = (acc << 31) | (v & 0x7FFFFFFFu);
      bits += 31;
      while (bits >= 8) {
        *o++ = static_cast<unsigned char>(acc >> (bits - 8));
        bits -= 8;
      }
      acc &= (std::uint64_t{1} << bits) - 1;
    }
  }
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
  auto candByte = [&](int k) -> unsigned char {
    return (markedLine && k == 215) ? static_cast<unsigned char>(' ') : t.digitChar[static_cast<std::size_t>(k)];
  };
  char cand[kLineChars];

  if (m == 70) {  // one character too many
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

  // Wrong (m == 69) or lost (m == 68) character at position j. The CRC-15
  // runs over positions 66..0; the candidate byte c sits at position j:
  //   final = zeroRun[j](head_j ^ c) ^ tail_j
  // where head_j is the register after the positions above j (fed one zero
  // step) and tail_j the CRC of positions j-1..0 from zero.
  const bool lost = (m == 68);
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
