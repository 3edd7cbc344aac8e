#!/usr/bin/env bash
# Installs what is needed, builds the debug configuration (AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test. Exits non-zero when a
# test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug
