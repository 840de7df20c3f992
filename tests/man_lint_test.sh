#!/usr/bin/env bash
# The manual pages render without a single warning.
set -euo pipefail
for page in "$@"; do
    warnings=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done
