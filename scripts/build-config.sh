# Sourced by run.sh and test.sh: the one configuration of each build folder, so that both
# commands share the normal build and neither rebuilds what the other built.
configure_normal() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_WERROR=ON >/dev/null
}
configure_sanitize() {
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRANE_SANITIZE=ON \
    -DKESTRANE_WERROR=ON >/dev/null
}

# Runs a command (the arguments after the folder) holding the lock of a build folder, made when
# missing: two runs from one checkout take turns at one folder instead of writing it at once.
with_build_lock() {
  local folder=$1
  shift
  mkdir -p "$folder" || return 1
  (
    exec 9>"$folder/.build.lock" || exit 1
    if ! flock -n 9; then
      echo "Waiting for another run that is building $folder/..." >&2
      flock 9 || exit 1
    fi
    "$@"
  )
}
