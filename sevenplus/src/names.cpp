#include "names.h"

#include <cstring>

namespace sevenplus {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

namespace {

std::string Sanitise(const std::string& part, std::size_t maxLen) {
  static const char* const kReplaced = " <>=,';:*?&[]{}|^()/.\\\"~+@";
  std::string out = Lower(part);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || std::strchr(kReplaced, c)) c = '_';
  }
  if (out.size() > maxLen) out.resize(maxLen);
  return out;
}

}  // namespace

EncodedNames MakeNames(const std::string& fileName) {
  EncodedNames n;
  n.longName = fileName;
  if (n.longName.size() > 60) {
    n.truncated = true;
    std::size_t dot = n.longName.rfind('.');
    if (dot != std::string::npos) {
      std::string ext = n.longName.substr(dot).substr(0, 4);
      std::string stem = n.longName.substr(0, dot).substr(0, 56);
      n.longName = stem + ext;
    } else {
      n.longName.resize(60);
    }
  }
  std::size_t dot = n.longName.rfind('.');
  std::string base = dot == std::string::npos ? n.longName : n.longName.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : n.longName.substr(dot + 1);
  n.base83 = Sanitise(base, 8);
  n.ext83 = Sanitise(ext, 3);
  return n;
}

bool IsDeviceName(const std::string& name) {
  std::string stem = Upper(name.substr(0, name.find('.')));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : kDevices)
    if (stem == d) return true;
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '0' && stem[3] <= '9')
    return true;
  return false;
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c)) return false;
  }
  if (name.find_first_not_of('.') == std::string::npos) return false;  // ".", "..", "..."
  if (name.find_first_not_of(' ') == std::string::npos) return false;
  if (IsDeviceName(name)) return false;
  if (EqualIgnoringCase(name, "7plus.out")) return false;
  return true;
}

}  // namespace sevenplus
