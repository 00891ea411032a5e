# Makes sure the Debian packages named as arguments are installed: installs
# them when run as root, otherwise prints the apt-get line and stops.
# Sourced by the run scripts: `. tools/needs.sh pkg...`
trovik_missing=""
for trovik_package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$trovik_package" 2>/dev/null | grep -q "install ok installed"; then
    trovik_missing="$trovik_missing $trovik_package"
  fi
done
if [ -n "$trovik_missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing:$trovik_missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $trovik_missing >/dev/null || {
      echo "apt-get could not install:$trovik_missing" >&2
      exit 1
    }
  else
    echo "Trovik needs these Debian packages first:" >&2
    echo "  sudo apt-get install -y$trovik_missing" >&2
    exit 1
  fi
fi
