/*
 * Name helpers for the engine: ASCII-only case folding, deriving a shortened long name and an 8.3
 * base and extension, checking 8.3 words, and turning a name into one that the plain-name rule
 * accepts for decoded files. MakeNames caps the long name first and derives the 8.3 parts from
 * that capped name.
 */
#include "names.h"

#include <cstring>

#include "file_name_rule.h"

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
    // Each byte outside printable ASCII and each listed mark, the dot included, becomes '_'.
    if (u < 0x20 || u > 0x7E || std::strchr(kReplaced, c)) c = '_';
  }
  if (out.size() > maxLen) out.resize(maxLen);
  return out;
}

}  // namespace

EncodedNames MakeNames(const std::string& fileName) {
  EncodedNames n;
  n.longName = fileName;
  // A name over 60 bytes keeps at most 56 bytes before its last dot and four from the dot on: a
  // 70-byte stem with ".jpeg" becomes 56 bytes plus ".jpe", 60 in all.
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
  // The split is at the last dot, so "a.tar.gz" gives base "a_tar" and extension "gz".
  std::size_t dot = n.longName.rfind('.');
  std::string base = dot == std::string::npos ? n.longName : n.longName.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : n.longName.substr(dot + 1);
  n.base83 = Sanitise(base, 8);
  n.ext83 = Sanitise(ext, 3);
  return n;
}

std::string Base83Of(const std::string& name83) {
  std::size_t dot = name83.rfind('.');
  return dot == std::string::npos ? name83 : name83.substr(0, dot);
}

bool Valid83Word(std::string_view word) {
  // The dot is allowed here, but blanks are not, since 0x20 is refused.
  if (word.empty() || word.size() > 12) return false;
  for (char c : word) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u > 0x7E || std::strchr("/\\:*?\"<>|", c)) return false;
  }
  return true;
}

bool IsDecodedFileName(const std::string& name) {
  return kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded);
}

std::string SafeFileName(std::string name) {
  using kestrum::NameUse;
  if (kestrum::IsPlainFileName(name, NameUse::Decoded)) return name;
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c)) c = '_';
  }
  // Changing the first byte of each kSuccessNameEnd match breaks it, and the search resumes at
  // that same place.
  for (std::size_t at = name.find(kestrum::kSuccessNameEnd); at != std::string::npos;
       at = name.find(kestrum::kSuccessNameEnd, at))
    name[at] = '_';
  // Trailing blanks and dots are replaced from the end back, so "x. ." becomes "x___".
  for (std::size_t i = name.size(); i > 0 && (name[i - 1] == ' ' || name[i - 1] == '.'); --i) name[i - 1] = '_';
  // The names handed in are at most 60 bytes, so the prefix keeps them
  // within the rule's 255.
  if (!kestrum::IsPlainFileName(name, NameUse::Decoded)) name = "_" + name;
  return name;
}

}  // namespace sevenplus
