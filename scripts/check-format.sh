#!/bin/bash
# Fails when a C++ file changed on this branch is not formatted as .clang-format
# says. "Changed": since the merge base with main, or, on main itself, by the
# last commit; uncommitted and new files count too.
#   scripts/check-format.sh [BASE]   -> compares with BASE instead
set -e
cd "$(dirname "$0")/.."
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "check-format: not a git checkout, nothing to compare with" >&2
  exit 0
fi
base="$1"
if [ -z "$base" ]; then
  for main in main origin/main; do
    base=$(git merge-base HEAD "$main" 2>/dev/null) && break
  done
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse --verify -q HEAD~1) || {
      echo "check-format: no history to compare with (a shallow clone?), nothing checked" >&2
      exit 0
    }
  fi
fi
mapfile -t files < <({
  git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h'
  git ls-files --others --exclude-standard -- '*.cpp' '*.h'
} | sort -u)
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
