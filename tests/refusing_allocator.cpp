// A preloaded allocator for the tests: it refuses one allocation of the program's run, counted
// from the first line of its main function, or that one and every later one, as when memory runs
// out. Every allocation of the process goes through malloc and its kin, whatever asks for it (the
// program's own code, the C++ runtime, the C library opening a file), so every one can be refused.
//
// HOLDING_VALUE_REFUSE=N refuses allocation N (counted from 0); HOLDING_VALUE_REFUSE_ALL=1 refuses
// the ones after it too; HOLDING_VALUE_ALLOCATIONS=PATH has the number of allocations that the run
// made from main's first line written to PATH when main returns. glibc only: it reaches the real
// allocator through glibc's own names for it and main through __libc_start_main.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

bool counting = false;
long long made = 0;
long long refused = -1;
bool refuseAll = false;

using Main = int (*)(int, char**, char**);
Main realMain = nullptr;

// Whether the allocation being made is refused; counts it.
bool refuse() {
  if (!counting) return false;
  const long long index = made++;
  if (refused < 0 || index < refused || (index > refused && !refuseAll)) return false;
  errno = ENOMEM;
  return true;
}

long long numberIn(const char* name) {
  const char* const value = std::getenv(name);
  return value == nullptr ? -1 : std::strtoll(value, nullptr, 10);
}

int countedMain(int argc, char** argv, char** environment) {
  refused = numberIn("HOLDING_VALUE_REFUSE");
  refuseAll = numberIn("HOLDING_VALUE_REFUSE_ALL") == 1;
  const char* const report = std::getenv("HOLDING_VALUE_ALLOCATIONS");
  counting = true;
  const int status = realMain(argc, argv, environment);
  counting = false;
  if (report != nullptr) {
    char text[32];
    const int size = std::snprintf(text, sizeof(text), "%lld\n", made);
    const int fd = open(report, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      // A count that cannot be written shows as a missing one to the test that reads it.
      const ssize_t wrote = write(fd, text, static_cast<std::size_t>(size));
      static_cast<void>(wrote);
      close(fd);
    }
  }
  return status;
}

}  // namespace

extern "C" {

int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  realMain = main;
  return start(countedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* malloc(std::size_t size) { return refuse() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
  return refuse() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  return refuse() ? nullptr : __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  if (refuse()) return ENOMEM;
  void* const bytes = __libc_memalign(alignment, size);
  if (bytes == nullptr) return ENOMEM;
  *block = bytes;
  return 0;
}

}  // extern "C"
