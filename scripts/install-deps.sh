#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with; does nothing when all are present.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libssl-dev libcurl4-openssl-dev libcpp-httplib-dev libpcre2-dev duktape-dev libexpat1-dev
  libstb-dev nlohmann-json3-dev uuid-dev libgumbo-dev liburiparser-dev zlib1g-dev libgtest-dev
  libbenchmark-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Missing packages (${#missing[@]}): ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
echo "Updating the package lists (apt-get update)..."
"${sudo_cmd[@]}" apt-get update
echo "Installing them (apt-get install); this can take a few minutes on a fresh machine..."
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
echo "Packages installed."
