#!/usr/bin/env bash
# Stored (Brotli) size of the interface bundle: the entry beside the whole bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
node bench/bundle_size.mjs dist
