#ifndef TESTING_FILE_BYTES_H_
#define TESTING_FILE_BYTES_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The bytes of the file at `path`, all of them; empty when it cannot be read.
inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

#endif  // TESTING_FILE_BYTES_H_
