// Writes a realistic holdings file to standard output: generate_holdings COUNT [SEED].

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/holdings_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: generate_holdings COUNT [SEED]\n", stderr);
    return 2;
  }
  const std::string text = generateHoldings(std::strtoll(argv[1], nullptr, 10),
                                            argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
