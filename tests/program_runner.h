#ifndef TESTS_PROGRAM_RUNNER_H_
#define TESTS_PROGRAM_RUNNER_H_

#include <cstdint>
#include <string>
#include <vector>

// What one run of a program left behind.
struct ProgramResult {
  std::string output;  // standard output, byte for byte
  std::string errors;  // standard error
  int exitCode = -1;   // the exit status, or -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, or 0
  std::string leftOver;  // what was still to read on standard input after the run
};

// Where a run's standard output goes.
enum class OutputTo { file, fullDevice, closed };

// How to start a run, beyond its command and input.
struct RunOptions {
  std::vector<std::string> environment = {};  // "NAME=value" entries added to the environment
  bool onlyThatEnvironment = false;           // whether they are the whole of it
  std::uint64_t addressSpaceLimit = 0;  // RLIMIT_AS for the program, or 0 for none
  std::uint64_t dataLimit = 0;          // RLIMIT_DATA for the program, or 0 for none
  std::uint64_t stackLimit = 0;         // RLIMIT_STACK for the program, or 0 for none
  std::int64_t fileSizeLimit = -1;      // RLIMIT_FSIZE for the program, or -1 for none
  OutputTo output = OutputTo::file;
  bool inputClosed = false;       // whether the program starts with standard input closed
  bool errorsClosed = false;      // and standard error
  bool inputThroughPipe = false;  // a pipe instead of a file; leftOver is read from it
  std::uint64_t inputOffset = 0;  // where in its file the typed input starts, after a hole
  std::string inputFrom = {};     // a path opened as standard input in place of the typed input
};

// Runs `command` (the program first, then its arguments; found on PATH when it has no slash) in
// `workDirectory`, with `typed` as the whole of its standard input, and waits for it to end.
ProgramResult runProgram(const std::vector<std::string>& command, const std::string& workDirectory,
                         const std::string& typed, const RunOptions& options = {});

// In a child process just made: asks the system to kill it when the test that made it ends, so
// that a test ended by its time limit leaves nothing running. Where the system cannot, nothing.
void endWithTheTest();

// Has every program that this process starts from now on laid out at the same addresses on each
// run, without the system's address randomization. Wine without its preloader, as Debian ships
// it, needs a few fixed addresses of a Windows process free, and the heap of its loader, which
// the system places at random in the gibibyte after the loader, covers one of them about once in
// a thousand starts: that start ends with exit status 1 and writes nothing. Returns whether the
// layout is fixed now; where the system refuses, says so on standard error, and the runs go on
// as they would.
bool startProgramsWithoutAddressRandomization();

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
