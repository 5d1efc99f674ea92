// A fresh folder for a test's files, removed afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taviren::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Full path of a file in the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file and returns its full path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::vector<uint8_t> read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace taviren::test
