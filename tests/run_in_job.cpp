// A Windows helper for the tests under Wine: runs a command inside a new job object with memory
// limits, passing on its standard streams and its exit status.
//
//   run_in_job PROCESS_MIB JOB_MIB PROGRAM   runs PROGRAM (a Windows path, no arguments) in a job
//                                            that limits each process and the whole job to so
//                                            many MiB (0: no such limit)
//   run_in_job --probe                       tells what the system does with such limits: prints
//                                            "reported" when a process in the job reads its
//                                            process limit back, and "enforced" when it cannot
//                                            commit memory beyond it

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr SIZE_T kMiB = SIZE_T{1} << 20;

HANDLE jobWithLimits(SIZE_T processBytes, SIZE_T jobBytes) {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (processBytes > 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = processBytes;
  }
  if (jobBytes > 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
    limits.JobMemoryLimit = jobBytes;
  }
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

int probe() {
  const HANDLE job = jobWithLimits(64 * kMiB, 0);
  if (job == nullptr || !AssignProcessToJobObject(job, GetCurrentProcess())) {
    std::puts("no job");
    return 1;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION seen{};
  const bool reported =
      QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &seen, sizeof(seen),
                                nullptr) &&
      (seen.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0 &&
      seen.ProcessMemoryLimit == 64 * kMiB;
  const bool enforced =
      VirtualAlloc(nullptr, 256 * kMiB, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) == nullptr;
  std::printf("%s %s\n", reported ? "reported" : "not-reported",
              enforced ? "enforced" : "not-enforced");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--probe") == 0) return probe();
  if (argc != 4) {
    std::puts("usage: run_in_job PROCESS_MIB JOB_MIB PROGRAM | run_in_job --probe");
    return 2;
  }
  const HANDLE job = jobWithLimits(std::strtoull(argv[1], nullptr, 10) * kMiB,
                                   std::strtoull(argv[2], nullptr, 10) * kMiB);
  if (job == nullptr) return 3;
  std::string command = std::string("\"") + argv[3] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    return 4;
  }
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    TerminateProcess(process.hProcess, 5);
    return 5;
  }
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
