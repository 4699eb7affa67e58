# Shared set-up of the project's commands. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# Debian packages every build needs.
BASE_PACKAGES=(g++ cmake ninja-build python3 libgtest-dev libgmock-dev zlib1g-dev libbz2-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev libfftw3-dev libkissfft-dev pkg-config locales)

# Installs the given Debian packages that are missing (runs as root on a
# fresh machine; apt-get update first).
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

jobs() {
  nproc 2>/dev/null || echo 2
}

# configure <build dir> [cmake options...]
configure() {
  local dir="$1"
  shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@"
}

# A comma-decimal locale for the tests that numbers keep "." whatever locale
# a host sets; compiled into the build tree, so the machine's locales stay
# as they are.
comma_locale() {
  local dir="$ROOT/build/locales"
  if [ ! -d "$dir/de_DE.UTF-8" ]; then
    mkdir -p "$dir"
    localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" >/dev/null 2>&1 || true
  fi
  export LOCPATH="$dir"
}
