// A temporary folder for a test, removed with everything in it when the
// TempTree goes. Paths given to the helpers are native and relative to the
// root ("a/b.txt").
#pragma once

#include <string>
#include <vector>

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  // Root() + "/" + relative (Root() itself for an empty one).
  std::string Path(const std::string& relative) const;

  // Writes the bytes as they are, creating missing folders on the way.
  void WriteFile(const std::string& relative, const std::string& content) const;
  // The bytes of a file; empty when it cannot be read.
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // Creates a folder and any missing ones above it.
  void MakeFolder(const std::string& relative) const;
  // Names in a folder, sorted, without "." and "..".
  std::vector<std::string> List(const std::string& relative = "") const;

 private:
  std::string root_;
};
