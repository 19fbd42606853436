#!/bin/sh
# Writes a file that the settings tool must refuse: write_fixture.sh KIND PATH
#
# The property streams are spelled out byte by byte (octal escapes):
#   header  'Z' 'P' 'T' 1
#   node    flags (1: array) | name length, name | value length, value |
#           child count | children
set -eu
case "$1" in
  # Nothing at all.
  empty) printf '' ;;
  # Not a property stream at all.
  garbage) printf 'garbage' ;;
  # The magic bytes without the format version.
  truncated_header) printf 'ZPT' ;;
  # A root that promises two groups, then ends inside the name "Order".
  truncated) printf 'ZPT\001\000\000\000\002\000\005Ord' ;;
  # A well-formed tree with a third group beside "Order" and "Disabled".
  foreign_group) printf 'ZPT\001\000\000\000\003\000\005Order\000\000\000\010Disabled\000\000\000\006Colour\000\000' ;;
  # "Order" without "Disabled".
  missing_group) printf 'ZPT\001\000\000\000\001\000\005Order\000\000' ;;
  # Order/h264 without the array flag.
  not_an_array) printf 'ZPT\001\000\000\000\002\000\005Order\000\001\000\004h264\000\000\000\010Disabled\000\000' ;;
  # Disabled/h264 whose only element has a child of its own.
  nested_element) printf 'ZPT\001\000\000\000\002\000\005Order\000\000\000\010Disabled\000\001\001\004h264\000\001\000\000\001x\001\000\000\001y\000' ;;
  # Disabled/h264 holding the one name "\377", which is not UTF-8: a file
  # that no edit writes, which export must refuse.
  not_utf8_name) printf 'ZPT\001\000\000\000\002\000\005Order\000\000\000\010Disabled\000\001\001\004h264\000\001\000\000\001\377\000' ;;
  # A settings tree without entries, and then more bytes.
  trailing_bytes) printf 'ZPT\001\000\000\000\002\000\005Order\000\000\000\010Disabled\000\000tail' ;;
  # A JSON document well within its own limit whose one name of 1 MiB makes
  # the settings larger than a settings file may be.
  settings_over_the_limit_json)
    printf '{"order": {"h264": ["decoder.ffmpeg", "'
    head -c 1048576 /dev/zero | tr '\000' y
    printf '"]}}' ;;
  # 1.5 MB of codec ids with empty disabled lists: no entries of a settings
  # file, yet more codec ids than a settings file may hold.
  empty_disabled_lists_json)
    awk 'BEGIN { printf "{\"disabled\": {";
                 for (i = 0; i < 120000; i++) printf "%s\"k%07d\": []", (i ? ", " : ""), i;
                 print "}}" }' ;;
  # Sixty disabled names: a settings file of more than 1 KB.
  sixty_disabled_names_json)
    awk 'BEGIN { printf "{\"disabled\": {\"h264\": [";
                 for (i = 0; i < 60; i++) printf "%s\"decoder.unknown-%02d\"", (i ? ", " : ""), i;
                 print "]}}" }' ;;
  *) echo "write_fixture.sh: unknown kind '$1'" >&2; exit 2 ;;
esac >"$2"
