#!/usr/bin/env bash
# The Debian packages as a user meets them. Builds them in build-deb/ (prefix
# /usr, Debian's build flags, `cpack -G DEB`), checks that exactly the
# expected packages come out and that lintian finds neither an error nor a
# warning (the ones the packages explain are overridden), then, as root,
# installs them with apt-get, builds tests/consumer/ against the system
# install through the CMake package and through pkg-config with no path
# hints, runs the programs, purges the packages and checks that nothing of
# them is left.
#
# The tools package is expected when a program's folder exists below tools/;
# each program that is there must then be installed and answer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh build media packages
if [ "$(id -u)" -ne 0 ]; then
  echo "ci-packages: installing and purging the packages needs root" >&2
  exit 1
fi

fail() {
  echo "ci-packages: $*" >&2
  exit 1
}

source scripts/quietly.sh

build=build-deb
mkdir -p "$build"
# The flags a Debian package build uses (hardening, optimisation, debug info).
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  quietly "$build/configure.log" cmake -S . -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTRA_POLICY_WERROR=ON -DZELTRA_POLICY_BUILD_TESTS=OFF \
    -DZELTRA_POLICY_BUILD_EXAMPLES=OFF -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF
quietly "$build/build.log" cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && quietly cpack.log cpack -G DEB)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
major=${version%%.*}
arch=$(dpkg --print-architecture)
runtime=libzeltra-policy$major
packages=("$runtime" libzeltra-policy-dev)
programs=()
for program in zeltra-policy zeltra-media-host; do
  [ -d "tools/$program" ] && programs+=("$program")
done
[ ${#programs[@]} -gt 0 ] && packages+=(zeltra-policy-tools)

expected=$(for package in "${packages[@]}"; do echo "${package}_${version}_${arch}.deb"; done | sort)
made=$(cd "$build" && ls -- *.deb | sort)
[ "$made" = "$expected" ] || fail "cpack made:"$'\n'"$made"$'\n'"expected:"$'\n'"$expected"
debs=()
for package in "${packages[@]}"; do
  debs+=("$PWD/$build/${package}_${version}_${arch}.deb")
done
echo "ci-packages: cpack made ${made//$'\n'/, }"

# Overridden findings are left out; anything else at warning level or above
# fails. Lintian's remark on being run as root is no finding.
status=0
lintian --display-info --fail-on error,warning "${debs[@]}" >"$build/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$build/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings (exit status $status, see above)"
echo "ci-packages: lintian found no error and no warning"

depends=$(dpkg-deb --field "$build/libzeltra-policy-dev_${version}_${arch}.deb" Depends)
for dependency in "$runtime (= $version)" "libboost-dev"; do
  [[ ", $depends," == *", $dependency"[\ ,]* ]] ||
    fail "libzeltra-policy-dev depends on '$depends', which lacks $dependency"
done

# Every package and every file of them, to see that the purge removes them.
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qv '^not-installed$'; then
    fail "$package is already installed; purge it first (apt-get purge $package)"
  fi
done
contents=$(for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done |
           sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort -u)
# Directories that exist before the install (/usr, /usr/lib, ...) stay.
present_before=$(while read -r path; do [ -e "$path" ] && echo "$path"; done <<<"$contents" || true)

export DEBIAN_FRONTEND=noninteractive
quietly "$build/apt-install.log" apt-get install -y "${debs[@]}"
echo "ci-packages: installed ${packages[*]}"

# A host built against the system install: find_package with no prefix given.
consumer=$build/consumer
rm -rf "$consumer"
quietly "$build/consumer-cmake.log" cmake -S tests/consumer -B "$consumer/cmake" -G Ninja \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
found=$(sed -n 's/^ZeltraPolicy_DIR:PATH=//p' "$consumer/cmake/CMakeCache.txt")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
[ "$found" = "/usr/lib/$multiarch/cmake/ZeltraPolicy" ] ||
  fail "find_package found ZeltraPolicy in '$found', not in the system install"
quietly "$build/consumer-cmake-build.log" cmake --build "$consumer/cmake"
[ "$("$consumer/cmake/consumer_host")" = "consumer ok" ] || fail "the CMake consumer failed"
echo "ci-packages: consumer through find_package: consumer ok"

# And with a plain compiler command line: pkg-config's default search path.
[ "$(pkg-config --modversion zeltra-policy)" = "$version" ] ||
  fail "pkg-config finds zeltra-policy $(pkg-config --modversion zeltra-policy), not $version"
read -r -a flags <<<"$(pkg-config --cflags --libs zeltra-policy)"
mkdir -p "$consumer/pkgconfig"
c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror tests/consumer/consumer_host.cpp "${flags[@]}" \
  -o "$consumer/pkgconfig/consumer_host"
[ "$("$consumer/pkgconfig/consumer_host")" = "consumer ok" ] || fail "the pkg-config consumer failed"
echo "ci-packages: consumer through pkg-config: consumer ok"

# The programs, from the PATH, with their manual pages.
declare -A command_of=(
  [zeltra-policy]="zeltra-policy names"
  [zeltra-media-host]="zeltra-media-host candidates decoder h264"
)
for program in "${programs[@]}"; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  read -r -a command <<<"${command_of[$program]}"
  output=$("${command[@]}") || fail "'${command[*]}' failed"
  [ -n "$output" ] || fail "'${command[*]}' printed nothing"
  echo "ci-packages: ${command[*]}: $(wc -l <<<"$output") lines"
  [[ "$("$program" --version)" == *"$version"* ]] || fail "$program --version does not print $version"
  dpkg -L zeltra-policy-tools | grep -qx "/usr/share/man/man1/$program.1.gz" ||
    fail "zeltra-policy-tools lacks the manual page of $program"
done

quietly "$build/apt-purge.log" apt-get purge -y "${packages[@]}"
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || echo not-installed)
  [ "$status" = not-installed ] || fail "$package is '$status' after the purge"
done
left=$(while read -r path; do
         if [ -e "$path" ] || [ -L "$path" ]; then
           grep -qxF -- "$path" <<<"$present_before" || echo "$path"
         fi
       done <<<"$contents")
[ -z "$left" ] || fail "the purge left:"$'\n'"$left"
ldconfig -p | grep -q 'libzeltra-' && fail "the loader cache still lists a zeltra library"
echo "ci-packages: purged; nothing of the packages is left"
