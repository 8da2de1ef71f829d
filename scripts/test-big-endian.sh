#!/usr/bin/env bash
# Cross-builds for s390x, a big-endian machine, runs the unit tests there under qemu-user, then the
# native build's end-to-end tests against the s390x program. Needs Debian's g++-s390x-linux-gnu
# and qemu-user, and a native build in build/ (the README's test command makes it).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset s390x
cmake --build --preset s390x --parallel "$(getconf _NPROCESSORS_ONLN)"
ctest --preset s390x --parallel "$(nproc)"
build/tests/e2e_tests --gtest_brief=1 --program="$PWD/build-s390x/holding-value" \
  --runner="$(command -v qemu-s390x)"
