#!/usr/bin/env bash
# Builds the consumer host with a plain compiler command line that learns
# about the installed package only from pkg-config, then runs it.
#
#   consumer_pkgconfig.sh PKGCONFIG_DIR CXX SOURCE OUTPUT_DIR
set -euo pipefail
pc_dir=$1 cxx=$2 source=$3 out_dir=$4

export PKG_CONFIG_PATH=$pc_dir
rm -rf "$out_dir"
mkdir -p "$out_dir"

# The file must describe the tree it sits in, wherever that tree is now.
libdir=$(pkg-config --variable=libdir zeltra-policy)
if [ "$(cd "$libdir" && pwd -P)" != "$(cd "$pc_dir/.." && pwd -P)" ]; then
  echo "zeltra-policy.pc in $pc_dir names the library directory $libdir" >&2
  exit 1
fi

read -r -a flags <<<"$(pkg-config --cflags --libs zeltra-policy)"
# Warnings as errors: the public headers must compile cleanly in a host.
command=("$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror "$source" "${flags[@]}"
         "-Wl,-rpath,$libdir" -o "$out_dir/consumer_host")
echo "${command[*]}"
"${command[@]}"

output=$("$out_dir/consumer_host")
echo "$output"
[ "$output" = "consumer ok" ]
