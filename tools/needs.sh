# Defines trovik_needs: makes sure the Debian packages named as its arguments
# are installed, installing them when run as root, otherwise printing the
# apt-get line to run and stopping. Sourced by the run scripts, then called:
#   . tools/needs.sh; trovik_needs cmake g++ ...
# (A sourced file cannot take arguments of its own in every shell: dash's "."
# passes it the caller's.)
trovik_needs() {
  trovik_missing=""
  for trovik_package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$trovik_package" 2>/dev/null | grep -q "install ok installed"; then
      trovik_missing="$trovik_missing $trovik_package"
    fi
  done
  [ -z "$trovik_missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing:$trovik_missing"
    if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $trovik_missing >/dev/null; }; then
      echo "apt-get could not install:$trovik_missing" >&2
      exit 1
    fi
  else
    echo "Trovik needs these Debian packages first:" >&2
    echo "  sudo apt-get install -y$trovik_missing" >&2
    exit 1
  fi
}

# What building needs, and what the tests and benchmarks need beside it.
trovik_build_packages="cmake g++ make pkg-config libpng-dev libchafa-dev libglib2.0-dev zlib1g-dev libcli11-dev libarchive-dev"
trovik_test_packages="$trovik_build_packages googletest libgtest-dev libvterm-dev netpbm nlohmann-json3-dev libssl-dev bsdextrautils
  dpkg-dev fuse-emulator-utils zmakebas mc libdsk4-dev libdsk-utils lintian clang-format groff-base zip z80dasm git"
