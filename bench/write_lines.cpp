// The floor under a run that flushes every line it writes: write_lines FILE writes the lines of
// FILE to standard output one at a time, each with its line end and followed by a flush, and does
// nothing else. Given holding-value's own output, it makes the same writes that holding-value
// makes, so its time is what those writes cost alone.

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: write_lines FILE\n", stderr);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 1;
  std::string text;
  char block[1 << 16];
  for (std::size_t got; (got = std::fread(block, 1, sizeof(block), in)) > 0;)
    text.append(block, got);
  std::fclose(in);
  // Read whole before the first write, so that only the writes are left to time.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (std::fwrite(text.data() + start, 1, end - start, stdout) != end - start ||
        std::fflush(stdout) != 0) {
      return 1;
    }
    start = end;
  }
  return 0;
}
