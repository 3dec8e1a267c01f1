# The C++ sources follow .clang-format.
# cores: 1
# takes: 2
set -euo pipefail
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
