#ifndef TESTING_TEMPORARY_FILE_H_
#define TESTING_TEMPORARY_FILE_H_

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// A new, empty file under the system's temporary folder, open for reading and writing in binary
// mode, removed when it is closed (or, at the latest, when the process ends); null when none can
// be made. std::tmpfile is not used: on Windows it makes its file in the root folder, which only
// an administrator may write to.
inline std::FILE* openTemporaryFile() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return nullptr;
  static std::mt19937_64 names{std::random_device{}()};
  const std::filesystem::path path = folder / ("holding-value-" + std::to_string(names()) + ".tmp");
#ifdef _WIN32
  // Through the wide API, for a temporary folder under a user name beyond ASCII; the runtime's
  // "D" removes the file when it is closed.
  return _wfopen(path.c_str(), L"w+bD");
#else
  std::FILE* file = std::fopen(path.c_str(), "w+b");
  // Removed at once: the open file stays readable until it is closed.
  if (file != nullptr) std::filesystem::remove(path, error);
  return file;
#endif
}

#endif  // TESTING_TEMPORARY_FILE_H_
