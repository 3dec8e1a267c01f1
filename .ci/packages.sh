# Installs the Debian packages the builds and tests need, only those missing. Sourced by .ci/run and
# by the README's commands.
vorn_packages_native="cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev valgrind"
vorn_packages_i386="g++-multilib libc6-dbg:i386"

vorn_install_packages() {
  local missing=()
  local p
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  for p in $vorn_packages_native $vorn_packages_i386; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  fi
}
