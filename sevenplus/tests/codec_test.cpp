// The line codec against plain definitions of the format: the register
// CRC taken one byte at a time, the packing of 62 bytes as a 248-bit
// number cut into 31-bit values, written as base-216 digits. The codec's
// own routines take shortcuts for speed; these tests hold them to the
// definitions on random and edge-case lines.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/codec.h"

namespace sevenplus_test {
namespace {

using Bytes = std::array<unsigned char, 62>;

std::uint16_t PlainStep(std::uint16_t reg, unsigned char b) {
  std::uint16_t t = static_cast<std::uint16_t>((reg >> 8) << 8);
  for (int k = 0; k < 8; ++k) t = static_cast<std::uint16_t>((t & 0x8000) ? ((t << 1) ^ 0x1021) : (t << 1));
  return static_cast<std::uint16_t>(t ^ (((reg & 0xFF) << 8) | b));
}

std::uint16_t PlainCrc(std::uint16_t reg, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) reg = PlainStep(reg, p[i]);
  return reg;
}

unsigned char PlainDigitChar(int d) {
  int byte = 0x21;
  for (int seen = -1;; ++byte) {
    bool in = byte != 0x2A && byte != 0x7F && byte != 0x91 && byte != 0x93 && byte <= 0xFC;
    if (in && ++seen == d) return static_cast<unsigned char>(byte);
  }
}

int PlainDigitValue(unsigned char c) {
  static const std::array<int, 256> values = [] {
    std::array<int, 256> v;
    v.fill(-1);
    for (int d = 0; d < 216; ++d) v[PlainDigitChar(d)] = d;
    return v;
  }();
  return values[c];
}

// Writes `value` as `count` base-216 digits, least significant first.
void PutDigits(std::uint32_t value, int count, std::string& out) {
  for (int i = 0; i < count; ++i, value /= 216) out.push_back(static_cast<char>(PlainDigitChar(value % 216)));
}

std::string PlainEncode(const Bytes& data, unsigned lineNo) {
  std::string line;
  for (int group = 0; group < 2; ++group) {
    std::vector<int> bits;
    for (int i = 0; i < 31; ++i)
      for (int b = 7; b >= 0; --b) bits.push_back((data[static_cast<std::size_t>(31 * group + i)] >> b) & 1);
    for (int k = 0; k < 8; ++k) {
      std::uint32_t v = 0;
      for (int b = 0; b < 31; ++b) v = (v << 1) | static_cast<std::uint32_t>(bits[static_cast<std::size_t>(31 * k + b)]);
      PutDigits(v, 4, line);
    }
  }
  auto crc = [&](std::uint16_t reg, std::size_t n) {
    return PlainCrc(reg, reinterpret_cast<const unsigned char*>(line.data()), n);
  };
  PutDigits(((lineNo & 0x1FF) << 14) | (crc(0, 64) & 0x3FFF), 3, line);
  std::uint16_t crc15 = 0;
  for (int i = 66; i >= 0; --i) crc15 = PlainStep(crc15, static_cast<unsigned char>(line[static_cast<std::size_t>(i)]));
  PutDigits(crc15 & 0x7FFF, 2, line);
  return line;
}

// The check of a received line as the format defines it: 67 code
// characters and a matching CRC-14.
bool PlainCheck(const std::string& line, unsigned& lineNo) {
  if (line.size() < 67) return false;
  for (int i = 0; i < 67; ++i)
    if (PlainDigitValue(static_cast<unsigned char>(line[static_cast<std::size_t>(i)])) < 0) return false;
  auto d = [&](int i) { return static_cast<std::uint32_t>(PlainDigitValue(static_cast<unsigned char>(line[static_cast<std::size_t>(i)]))); };
  std::uint32_t v = d(64) + 216 * d(65) + 46656 * d(66);
  if ((v & 0x3FFF) != (PlainCrc(0, reinterpret_cast<const unsigned char*>(line.data()), 64) & 0x3FFF)) return false;
  lineNo = (v >> 14) & 0x1FF;
  return true;
}

std::vector<Bytes> SampleData() {
  std::vector<Bytes> out;
  Bytes b{};
  out.push_back(b);  // all zero
  b.fill(0xFF);
  out.push_back(b);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i);
  out.push_back(b);
  std::mt19937 gen(7);
  for (int n = 0; n < 300; ++n) {
    for (auto& x : b) x = static_cast<unsigned char>(gen());
    out.push_back(b);
  }
  return out;
}

TEST(Codec, RegisterCrcMatchesTheByteStep) {
  std::mt19937 gen(3);
  std::vector<unsigned char> data(300);
  for (auto& x : data) x = static_cast<unsigned char>(gen());
  for (std::size_t n = 0; n <= data.size(); n += (n < 40 ? 1 : 37)) {
    for (std::uint16_t reg : {0x0000, 0x1234, 0xFFFF})
      EXPECT_EQ(sevenplus::CrcRun(reg, data.data(), n), PlainCrc(reg, data.data(), n)) << n;
  }
  const char* check = "123456789";
  EXPECT_EQ(sevenplus::CrcRun(0, check, 9), 0xBEEF);
}

TEST(Codec, CodeLinesFollowThePlainPacking) {
  unsigned lineNo = 0;
  for (const Bytes& data : SampleData()) {
    lineNo = (lineNo * 37 + 11) % 512;
    char line[69];
    sevenplus::EncodeCodeLine(data.data(), lineNo, line);
    const std::string plain = PlainEncode(data, lineNo);
    ASSERT_EQ(std::string(line, 69), plain);

    unsigned read = 999;
    ASSERT_TRUE(sevenplus::CheckCodeLine(plain, &read));
    EXPECT_EQ(read, lineNo);
    Bytes back{};
    sevenplus::DecodeCodeLine(plain, back.data());
    EXPECT_EQ(back, data);
  }
}

// Every single-character change of a line is judged as the plain check
// judges it: a byte outside the alphabet, and most other bytes, fail.
TEST(Codec, CheckAgreesWithThePlainCheckOnDamagedLines) {
  const std::vector<Bytes> samples = SampleData();
  for (std::size_t s = 0; s < 6; ++s) {
    const std::string good = PlainEncode(samples[s], static_cast<unsigned>(s * 81));
    for (std::size_t pos = 0; pos < 69; ++pos)
      for (int byte = 0; byte < 256; ++byte) {
        std::string line = good;
        line[pos] = static_cast<char>(byte);
        unsigned fast = 0, plain = 0;
        const bool sound = PlainCheck(line, plain);
        ASSERT_EQ(sevenplus::CheckCodeLine(line, &fast), sound) << s << " " << pos << " " << byte;
        if (sound) {
          EXPECT_EQ(fast, plain);
        }
      }
    unsigned ignored;
    EXPECT_FALSE(sevenplus::CheckCodeLine(std::string_view(good).substr(0, 66), &ignored));
  }
}

}  // namespace
}  // namespace sevenplus_test
