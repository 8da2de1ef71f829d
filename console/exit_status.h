#ifndef CONSOLE_EXIT_STATUS_H_
#define CONSOLE_EXIT_STATUS_H_

// How a run ends, as the exit status of the process: each value is what the entry point returns.
enum class ExitStatus : int {
  // A holding was reported.
  reported = 0,
  // The holdings file could not be opened or read.
  fileNotRead = -1,
  // The symbol is not in the file.
  symbolNotFound = -2,
  // The holding count is negative, or the holdings do not fit in the memory the run may use.
  countOrMemoryRefused = -3,
  // Standard output could not be written, whatever else the run did.
  outputLost = -4,
};

#endif  // CONSOLE_EXIT_STATUS_H_
