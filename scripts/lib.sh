# shellcheck shell=bash
# Shared by the scripts in this folder (sourced, not run).
CORVID_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The machine has two cores; never build wider than that.
CORVID_JOBS=2

# Build trees:
#   native   build/       64-bit development build: tests, simulator, benchmarks
#   asan     build-asan/  the same with AddressSanitizer and UBSan
#   i386     build32/     32-bit Linux, corvid_mm_i386.so (what a Linux server loads)
#   windows  buildwin/    32-bit Windows, corvid_mm.dll (what a Windows server loads)
target_dir() {
  case $1 in
    native) echo build ;;
    asan) echo build-asan ;;
    i386) echo build32 ;;
    windows) echo buildwin ;;
    *) echo "unknown target $1" >&2; return 1 ;;
  esac
}

# build_target NAME: configures (first time: with its toolchain) and builds.
build_target() {
  local name=$1 dir toolchain="" args=()
  dir=$(target_dir "$name") || return 1
  case $name in
    native) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) args=(-DCMAKE_BUILD_TYPE=Debug -DCORVID_SANITIZE=ON) ;;
    i386) args=(-DCMAKE_BUILD_TYPE=Release); toolchain=i386-linux.cmake ;;
    windows) args=(-DCMAKE_BUILD_TYPE=Release); toolchain=mingw-i686.cmake ;;
  esac
  # CMake only takes the toolchain on a tree's first configure.
  if [ -n "$toolchain" ] && [ ! -f "$CORVID_ROOT/$dir/CMakeCache.txt" ]; then
    args+=("-DCMAKE_TOOLCHAIN_FILE=$CORVID_ROOT/cmake/$toolchain")
  fi
  echo "== configure $name ($dir)"
  mkdir -p "$CORVID_ROOT/$dir"
  if ! cmake -S "$CORVID_ROOT" -B "$CORVID_ROOT/$dir" "${args[@]}" >"$CORVID_ROOT/$dir/configure.log" 2>&1; then
    cat "$CORVID_ROOT/$dir/configure.log"
    echo "FAILED: configure of $name ($dir)" >&2
    return 1
  fi
  echo "== build $name ($dir)"
  if ! cmake --build "$CORVID_ROOT/$dir" -j"$CORVID_JOBS"; then
    echo "FAILED: build of $name ($dir)" >&2
    return 1
  fi
}

# The tools the builds and tests need; .ci/run installs them on a fresh Debian 12.
check_prerequisites() {
  local missing=() tool
  for tool in cmake g++ i686-w64-mingw32-g++ i686-w64-mingw32-objdump readelf python3 "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  if [ ${#missing[@]} -eq 0 ] && ! echo 'int main(){}' | g++ -m32 -x c++ - -o /dev/null 2>/dev/null; then
    missing+=("g++-multilib (g++ -m32 cannot link)")
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]}" >&2
    echo "install them with: sudo bash .ci/run --install-only" >&2
    return 1
  fi
}
