#!/usr/bin/env bash
# Sets up the machine, builds the launcher and starts the demo: a local demo server on the
# launcher's default address and a stand-in game in a throwaway profile (scripts/demo.sh).
# Your own settings are never touched. After this, build/release/bin/zenthor-launcher is the
# launcher for real use.
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/demo.sh "$@"
