/*
 * Runs a program for a test under chosen streams, limits and environment, and gathers what it left
 * behind. runProgram prepares the input before it forks, the child redirects its streams, limits
 * itself and execs, and the parent waits and reads the stream files back before their
 * TemporaryFolder is destroyed. Trouble in the parent up to the fork throws, while a setup step
 * that the child finds failed, or a failed exec, shows as exit code 127.
 * startProgramsWithoutAddressRandomization changes the calling process itself, so it has to come
 * before the runs it is meant for.
 */
#include "tests/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/personality.h>
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "testing/file_bytes.h"

namespace {

// Writes all of `text` to `fd`, then closes it; false when the reader went away first.
bool writeAllAndClose(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // One write may take only part of the text, so each pass goes on from the bytes already taken.
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  close(fd);
  return done == text.size();
}

}  // namespace

void endWithTheTest() {
#if defined(__linux__)
  // The setting is not inherited through fork but survives an ordinary exec, so the child has to
  // make it between the two.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
}

bool startProgramsWithoutAddressRandomization() {
#if defined(__linux__)
  // The flag is inherited by every process made from here on and kept across exec.
  const int current = personality(0xffffffff);
  // The call with 0xffffffff only reads the current flags; or-ing the new one in keeps those
  // already set.
  if (current != -1 && personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) != -1) {
    return true;
  }
#endif
  std::fprintf(stderr,
               "note: programs start with the system's address randomization here; under Wine "
               "about one start in a thousand may fail\n");
  return false;
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "holding-value-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error code, remove_all reports a file it cannot remove there instead of throwing out
  // of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

ProgramResult runProgram(const std::vector<std::string>& command, const std::string& workDirectory,
                         const std::string& typed, const RunOptions& options) {
  // Standard input and output go through files beside the work folder, not inside it, so the
  // program sees only the files a test puts there.
  TemporaryFolder streams;
  const std::filesystem::path inputPath = std::filesystem::path(streams.path) / "typed";
  const std::filesystem::path outputPath = std::filesystem::path(streams.path) / "output";
  const std::filesystem::path errorPath = std::filesystem::path(streams.path) / "errors";
  if (options.inputOffset == 0) {
    std::ofstream(inputPath, std::ios::binary) << typed;
  } else {
    const int fd = open(inputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Writing past the end of the empty file leaves a hole that reads as zeros: 5 bytes at offset
    // 4096 make a file of 4101 bytes. A short write counts as a failure.
    const bool written = fd >= 0 && pwrite(fd, typed.data(), typed.size(),
                                           static_cast<off_t>(options.inputOffset)) ==
                                        static_cast<ssize_t>(typed.size());
    if (fd >= 0) close(fd);
    if (!written) throw std::runtime_error("typed input cannot be placed there");
  }

  // A pipe's buffer holds the few lines typed, so they are all written before the program runs.
  int pipeEnds[2] = {-1, -1};
  if (options.inputThroughPipe && pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  if (options.inputThroughPipe) {
    signal(SIGPIPE, SIG_IGN);
    // The size is tested first because nobody reads yet, and a write to a full pipe would wait
    // forever. writeAllAndClose closes the descriptor it gets, hence the duplicate.
    if (typed.size() > 60000 || !writeAllAndClose(dup(pipeEnds[1]), typed)) {
      throw std::runtime_error("typed input does not fit a pipe");
    }
    // The last write end has to go before the fork: a copy left open in the child would keep the
    // program from ever reaching the end of its input.
    close(pipeEnds[1]);
  }

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    endWithTheTest();
    // The pipe wins over inputFrom, which wins over the typed file. Opening before chdir makes a
    // relative inputFrom count from the test's own directory.
    const int in = options.inputThroughPipe   ? pipeEnds[0]
                   : !options.inputFrom.empty() ? open(options.inputFrom.c_str(), O_RDONLY)
                                                : open(inputPath.c_str(), O_RDONLY);
    // A pipe cannot seek, so an offset together with inputThroughPipe ends in 127.
    if (options.inputOffset != 0 &&
        lseek(in, static_cast<off_t>(options.inputOffset), SEEK_SET) == -1) {
      _exit(127);
    }
    const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0 ||
        chdir(workDirectory.c_str()) != 0) {
      _exit(127);
    }
    switch (options.output) {
      case OutputTo::file: {
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, 1) < 0) _exit(127);
        close(out);
        break;
      }
      case OutputTo::fullDevice: {
        const int out = open("/dev/full", O_WRONLY);
        if (out < 0 || dup2(out, 1) < 0) _exit(127);
        close(out);
        break;
      }
      case OutputTo::closed:
        close(1);
        break;
    }
    // A descriptor that already has the standard number must stay open, since closing it would
    // close the stream itself.
    if (in != 0) close(in);
    if (err != 2) close(err);
    if (options.inputClosed) close(0);
    if (options.errorsClosed) close(2);
    for (const auto& [resource, bytes] :
         {std::pair{RLIMIT_AS, options.addressSpaceLimit},
          std::pair{RLIMIT_DATA, options.dataLimit}, std::pair{RLIMIT_STACK, options.stackLimit}}) {
      // Soft and hard limit are equal, so an unprivileged program cannot raise its own.
      const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
      if (bytes != 0 && setrlimit(resource, &limit) != 0) _exit(127);
    }
    // Zero is a real limit here, under which no file can grow, so a negative number stands for
    // none.
    if (options.fileSizeLimit >= 0) {
      const auto bytes = static_cast<rlim_t>(options.fileSizeLimit);
      const rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // As a shell starts it: a signal this process ignores would stay ignored in the program.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // Clearing comes before the entries are added, and execvp searches the PATH of the resulting
    // environment.
    if (options.onlyThatEnvironment) clearenv();
    for (const std::string& entry : options.environment) {
      // putenv keeps the pointer itself; the strings in `options` stay alive until exec copies
      // them.
      putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
    // the test.
    _exit(127);
  }

  ProgramResult result;
  // No timer ends the run: one that does not end is ended by the test's own time limit, and
  // then by endWithTheTest.
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.output = fileBytes(outputPath);
  result.errors = fileBytes(errorPath);
  if (options.inputThroughPipe) {
    char buffer[4096];
    // With every write end closed, read returns 0 after the last unread byte instead of waiting.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;) {
      result.leftOver.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
  }
  return result;
}
