# Sourced by run.sh and test.sh: the one configuration of each build folder, so that both
# commands share the normal build and neither rebuilds what the other built.
configure_normal() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_WERROR=ON >/dev/null
}
configure_sanitize() {
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRANE_SANITIZE=ON \
    -DKESTRANE_WERROR=ON >/dev/null
}
