#!/usr/bin/env bash
# Installs what is needed, builds the debug configuration (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test, the short crash trials
# of the settings writes among them; then builds the fuzz targets (clang) and
# runs each briefly from its seed corpus (FUZZ_SECONDS, 20 by default; 0
# leaves the fuzz run out). Exits non-zero when a test fails or a fuzz
# target finds something.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug
seconds="${FUZZ_SECONDS:-20}"
if ((seconds > 0)); then
  bash scripts/fuzz.sh "$seconds"
fi
