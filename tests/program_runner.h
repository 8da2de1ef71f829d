#ifndef TESTS_PROGRAM_RUNNER_H_
#define TESTS_PROGRAM_RUNNER_H_

#include <string>
#include <vector>

// What one run of a program left behind.
struct ProgramResult {
  std::string output;  // standard output, byte for byte
  std::string errors;  // standard error
  int exitCode = -1;   // the exit status, or -1 when the program did not exit normally
  bool timedOut = false;
};

// Runs `command` (the program first, then its arguments; found on PATH when it has no slash) in
// `workDirectory`, with `typed` as the whole of its standard input and `environment` ("NAME=value"
// entries) added to this process's environment. A run that takes longer than `timeoutSeconds` is
// killed and reported as timed out.
ProgramResult runProgram(const std::vector<std::string>& command, const std::string& workDirectory,
                         const std::string& typed, const std::vector<std::string>& environment = {},
                         int timeoutSeconds = 120);

// A new, empty folder under the system's temporary folder, removed with everything in it when
// the returned object is destroyed.
struct TemporaryFolder {
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  std::string path;
};

#endif  // TESTS_PROGRAM_RUNNER_H_
