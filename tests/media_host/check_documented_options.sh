#!/usr/bin/env bash
# Checks the media host's documentation against its --help, so that no
# command or option is added, renamed or removed without it:
#   - the commands of `zeltra-media-host --help` are those of the manual
#     page's SYNOPSIS and of the README's synopsis block;
#   - the options of `zeltra-media-host COMMAND --help` are those of the
#     command's SYNOPSIS lines and of its README lines, no more and no less;
#   - every option of every command, and every option of the program itself,
#     has an entry in the manual page's OPTIONS section, and every entry
#     there is an option of the program.
#
#   check_documented_options.sh PROGRAM MANUAL_PAGE README
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 PROGRAM MANUAL_PAGE README" >&2
  exit 2
fi
program=$1 manual=$2 readme=$3
status=0
fail() {
  echo "$*" >&2
  status=1
}

# The --long options in a --help text's "Options:" part, one a line, sorted,
# --help itself left out.
help_options() {
  sed -n '/^Options:$/,/^$/p' | grep -oE '^  (-[a-zA-Z], ?)?--[a-z0-9-]+' |
    grep -oE -- '--[a-z0-9-]+' | grep -vx -- '--help' | sort -u
}
# The --long options named in man(7) or plain text, one a line, sorted.
named_options() {
  sed 's/\\-/-/g' | grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u || true
}
# Compares two sorted lists, naming WHAT and each side's extras.
same() {
  local what=$1 left=$2 right=$3 leftName=$4 rightName=$5 extra
  extra=$(comm -23 <(echo "$left") <(echo "$right") | grep . | tr '\n' ' ' || true)
  [ -z "$extra" ] || fail "$what: in $leftName, not in $rightName: $extra"
  extra=$(comm -13 <(echo "$left") <(echo "$right") | grep . | tr '\n' ' ' || true)
  [ -z "$extra" ] || fail "$what: in $rightName, not in $leftName: $extra"
}

top_help=$("$program" --help)
commands=$(echo "$top_help" | sed -n '/^Subcommands:$/,/^$/p' | grep -oE '^  [a-z][a-z-]*' |
  sed 's/^  //' | sort)
[ -n "$commands" ] || fail "$program --help lists no commands"

# The SYNOPSIS section, and per command its lines: from ".B zeltra-media-host
# COMMAND" to the next .br.
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$manual" | sed '1d;$d')
manual_commands=$(echo "$synopsis" | sed -n 's/^\.B zeltra-media-host \([a-z-]*\)$/\1/p' | sort)
same "commands" "$commands" "$manual_commands" "--help" "the manual page's SYNOPSIS"

# The README's synopsis block: the indented lines that begin with the
# program's name, and the lines indented further that continue them.
readme_block=$(awk '
  /^    zeltra-media-host [a-z]/ { on = 1; print; next }
  on && /^                      / { print; next }
  { if (on) exit }' "$readme")
readme_commands=$(echo "$readme_block" | sed -n 's/^    zeltra-media-host \([a-z-]*\).*/\1/p' | sort)
same "commands" "$commands" "$readme_commands" "--help" "the README's synopsis"

documented=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$manual" | awk 'previous == ".TP" { print } { previous = $0 }' |
  grep -E '^\.B[IR]? \\-\\-' | named_options)
all_options=$(echo "$top_help" | help_options)
for command in $commands; do
  options=$("$program" "$command" --help | help_options)
  all_options=$(printf '%s\n%s\n' "$all_options" "$options" | grep . | sort -u)
  manual_lines=$(echo "$synopsis" | awk -v start=".B zeltra-media-host $command" '
    $0 == start { on = 1; next } on && /^\.br$/ { exit } on { print }')
  same "$command's options" "$options" "$(echo "$manual_lines" | named_options)" \
    "$command --help" "the manual page's SYNOPSIS"
  readme_lines=$(echo "$readme_block" | awk -v start="    zeltra-media-host $command " '
    index($0, start) == 1 { on = 1; print; next } on && /^                      / { print; next }
    { on = 0 }')
  same "$command's options" "$options" "$(echo "$readme_lines" | named_options)" \
    "$command --help" "the README's synopsis"
done
same "options" "$all_options" "$documented" "--help" "the manual page's OPTIONS"
exit $status
