#!/usr/bin/env bash
# Installs the Debian packages a build or test group needs beyond the machine image,
# by package name with the ordinary client, only when they are missing.
#
#   tools/setup.sh GROUP...     groups: python, terminal, figures, cluster, clang
#
# As root the packages are installed with apt-get; otherwise the missing ones are
# named and the script fails, so that a test never silently skips for want of them.
set -euo pipefail

packages_for() {
  case "$1" in
    python)   echo "python3-pybind11 python3-numpy python3-pytest" ;;
    terminal) echo "tmux" ;;
    figures)  echo "libxml2-utils chromium chromium-driver librsvg2-dev" ;;
    cluster)  echo "slurm-wlm munge" ;;
    clang)    echo "clang libclang-rt-14-dev" ;;
    *) echo "tools/setup.sh: unknown group '$1'" >&2; exit 2 ;;
  esac
}

missing=()
for group in "$@"; do
  for pkg in $(packages_for "$group"); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "tools/setup.sh: missing packages: ${missing[*]} (install them as root: apt-get install ${missing[*]})" >&2
  exit 1
fi

echo "tools/setup.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; then
  apt-get update >/dev/null
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
