# Shared set-up of the project's commands. Sourced, not run.
set -euo pipefail

# The calling script's header comment as its help: -h or --help prints it
# and exits 0. Scripts that take no arguments pass "none" first, and then
# refuse any argument with one line naming it (status 2).
script_help() {
  local takes="$1"
  shift
  case "${1:-}" in
    -h|--help)
      sed -n '2,/^[^#]/p' "$0" | sed '/^[^#]/d; s/^# \{0,1\}//'
      exit 0
      ;;
  esac
  if [ "$takes" = none ] && [ $# -gt 0 ]; then
    echo "$(basename "$0"): unknown argument $1 (see scripts/$(basename "$0") --help)" >&2
    exit 2
  fi
}

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# Debian packages every build needs.
# lld links faster than the default linker (the build falls back without it);
# ccache keeps compiled objects between runs on one machine (the budget holds
# without it: CCACHE_DISABLE=1 turns it off).
BASE_PACKAGES=(g++ cmake ninja-build lld ccache python3 libgtest-dev libgmock-dev zlib1g-dev libbz2-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev libfftw3-dev libkissfft-dev pkg-config locales libflac-dev libpixman-1-dev python3-pil libjpeg-turbo-progs libsndfile1-dev imagemagick fonts-roboto-unhinted fonts-dejavu-core libcairo2-dev libmad0-dev sox flac lame mpg123 libegl-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev libxext-dev libxtst-dev libxres-dev xvfb x11-utils zam-plugins iem-plugin-suite-vst lv2-dev liblilv-dev)
# Debian's LV2 tools (lilv's, the specifications' validator over sord's),
# its LV2 host jalv with a JACK server, and other people's LV2 plug-ins.
LV2_PACKAGES=(lilv-utils lv2-dev sordi jalv jackd2 x42-plugins calf-plugins lsp-plugins-lv2 dragonfly-reverb-lv2)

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

# Processors this process may run on (taskset limits count).
jobs() {
  nproc 2>/dev/null || echo 2
}

# Timed passes: `pass <name> <command...>` runs the command and records its
# wall time and the processor time of what it ran; pass_summary prints the
# table (scripts/test prints it on exit, so a failing run shows where the
# time went too). Processor time varies less with the machine's load.
PASS_NAMES=()
PASS_SECONDS=()
PASS_CPU=()
pass() {
  local name="$1"
  shift
  local start=$SECONDS cpu
  cpu=$(children_cpu)
  echo "== pass: $name"
  PASS_NAMES+=("$name")
  PASS_SECONDS+=(-1)
  PASS_CPU+=(0)
  "$@"
  PASS_SECONDS[${#PASS_SECONDS[@]}-1]=$((SECONDS - start))
  PASS_CPU[${#PASS_CPU[@]}-1]=$(( $(children_cpu) - cpu ))
}
# Processor seconds (user and system) of this shell's finished children.
children_cpu() {
  local stat
  read -r stat < /proc/$$/stat
  local fields=(${stat##*) })
  echo $(( (fields[13] + fields[14]) / ${CLOCK_TICKS:=$(getconf CLK_TCK)} ))
}
pass_summary() {
  [ ${#PASS_NAMES[@]} -gt 0 ] || return 0
  local i total=0 total_cpu=0
  echo "== time per pass ($(jobs) processors; $(uptime | sed 's/.*load/load/'))"
  printf '  %-20s %8s %10s\n' "pass" "wall" "processor"
  for i in "${!PASS_NAMES[@]}"; do
    if [ "${PASS_SECONDS[$i]}" -lt 0 ]; then
      printf '  %-20s %8s\n' "${PASS_NAMES[$i]}" "failed"
    else
      printf '  %-20s %6d s %8d s\n' "${PASS_NAMES[$i]}" "${PASS_SECONDS[$i]}" "${PASS_CPU[$i]}"
      total=$((total + PASS_SECONDS[$i]))
      total_cpu=$((total_cpu + PASS_CPU[$i]))
    fi
  done
  printf '  %-20s %6d s %8d s\n' "total" "$total" "$total_cpu"
}

# Paths in the compiler cache are kept relative to the checkout, so clones
# and worktrees elsewhere on the machine share its objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"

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

# The libFuzzer build: clang, with coverage and ASan+UBSan, only the fuzz
# targets.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The benchmarks' own references and framework.
BENCH_PACKAGES=(libbenchmark-dev libsleef-dev libpugixml-dev libtinyxml2-dev libssl-dev libmuparser-dev libsoxr-dev)
fuzz_build() {
  CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVANDRELL_FUZZ=ON -DVANDRELL_TESTS=OFF
  cmake --build build/fuzz -j "$(jobs)" --target vandrell_fuzzers
}

# Runs every fuzz target of the build tree FUZZ_DIR (default build/fuzz) for
# FUZZ_SECONDS (default 30) over its seed corpus in fuzz/corpus/<name>,
# FUZZ_JOBS (default 1) targets at a time. With more than one at a time each
# target's output goes to $FUZZ_DIR/logs and is shown when it ends (all of it
# if it failed). Any failure fails the run.
fuzz_run() {
  local seconds="${FUZZ_SECONDS:-30}" parallel="${FUZZ_JOBS:-1}"
  local dir="${FUZZ_DIR:-build/fuzz}"
  local logs="$dir/logs"
  mkdir -p "$logs"
  local targets=() f
  for f in "$dir"/fuzz/*_fuzz; do
    [ -x "$f" ] && targets+=("$f")
  done
  echo "== fuzzing ${#targets[@]} targets for $seconds s each, $parallel at a time"
  local -A running=()
  local failed=()
  for f in "${targets[@]}"; do
    if [ "$parallel" -le 1 ]; then
      echo "== $(basename "$f")"
      fuzz_one "$f" "$seconds" || failed+=("$(basename "$f")")
      continue
    fi
    while [ ${#running[@]} -ge "$parallel" ]; do fuzz_reap; done
    fuzz_one "$f" "$seconds" > "$logs/$(basename "$f").log" 2>&1 &
    running[$!]="$(basename "$f")"
  done
  while [ ${#running[@]} -gt 0 ]; do fuzz_reap; done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing failed: ${failed[*]}"
    return 1
  fi
}

# Waits for one fuzz run of fuzz_run's `running` and reports it. Polls
# rather than `wait -n`, which loses runs that end together while the shell
# is in a command substitution (it then answers with no process).
fuzz_reap() {
  local pid="" p rc=0
  while [ -z "$pid" ]; do
    for p in "${!running[@]}"; do
      if ! kill -0 "$p" 2>/dev/null; then
        pid="$p"
        break
      fi
    done
    [ -n "$pid" ] || sleep 0.2
  done
  wait "$pid" || rc=$?
  local name="${running[$pid]}"
  unset "running[$pid]"
  if [ "$rc" -eq 0 ]; then
    echo "== $name: $(grep -E '^Done [0-9]+ runs' "$logs/$name.log" | tail -n 1)"
  else
    echo "== $name failed ($rc):"
    cat "$logs/$name.log"
    failed+=("$name")
  fi
}

# fuzz_one <executable> <seconds>: one target over its seeds, new inputs
# kept in <its build tree>/corpus/<name>, crashing and slow inputs in
# <its build tree>/artifacts (never in the working folder).
fuzz_one() {
  local f="$1" seconds="$2" name
  name="$(basename "$f")"
  local corpus="$(dirname "$(dirname "$f")")/corpus/$name"
  local artifacts="$(dirname "$(dirname "$f")")/artifacts"
  mkdir -p "$corpus" "$artifacts"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  # libFuzzer stops once the whole seconds since its start exceed
  # -max_total_time, so N runs for N+1 seconds: ask for one less (0 would
  # mean no limit).
  local limit=$(( seconds > 1 ? seconds - 1 : 1 ))
  # A target's own options (fuzz/<name>.options, one line) come last and win.
  local own=()
  [ -f "fuzz/$name.options" ] && read -r -a own < "fuzz/$name.options"
  "$f" -max_total_time="$limit" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/$name-" "${own[@]}" "$corpus" "${seeds[@]}"
}
