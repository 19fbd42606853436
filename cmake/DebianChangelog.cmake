# Writes OUTPUT, the project's history (CHANGELOG, in the Keep a Changelog
# form) as a Debian changelog. Each released version becomes one entry
# dated with its release day; the Unreleased section is left out. The
# newest released version must be VERSION, so that the history and the
# version the build declares cannot disagree.
#
#   cmake -DCHANGELOG=CHANGELOG.md -DPACKAGE=zeltra-policy -DVERSION=1.0.0
#         "-DMAINTAINER=Name <address>" -DOUTPUT=changelog -P DebianChangelog.cmake
#
# Markdown lines become changelog lines: "### Added" is "  * Added:", an item
# "- text" is "    - text" and its continuation lines stay under it.

# Days since 1970-01-01 of a proleptic Gregorian date.
function(days_from_civil year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# The date as a Debian changelog writes it (date -R): "Wed, 23 Dec 2026
# 00:00:00 +0000". The arguments are the digits of YYYY-MM-DD.
function(changelog_date year month day out)
  math(EXPR month "${month}")  # no leading zero
  days_from_civil(${year} ${month} ${day} days)
  math(EXPR weekday "(${days} + 4) % 7")  # 1970-01-01 was a Thursday
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

foreach(required IN ITEMS CHANGELOG PACKAGE VERSION MAINTAINER OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "DebianChangelog.cmake: -D${required}=... is missing")
  endif()
endforeach()

# Lines as list elements: semicolons and square brackets would split or join
# list elements, so they travel as control characters.
file(READ "${CHANGELOG}" text)
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(heading_pattern
    "^## ${open_bracket}([0-9]+\\.[0-9]+\\.[0-9]+)${close_bracket} - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
set(out "")
set(in_release FALSE)
set(trailer "")
set(newest "")
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ")
    string(APPEND out "${trailer}")
    set(trailer "")
    set(in_release FALSE)
    if(line MATCHES "${heading_pattern}")
      set(version "${CMAKE_MATCH_1}")
      set(year "${CMAKE_MATCH_2}")
      set(month "${CMAKE_MATCH_3}")
      set(day "${CMAKE_MATCH_4}")
      if(newest STREQUAL "")
        set(newest "${version}")
      endif()
      changelog_date(${year} ${month} ${day} date)
      string(APPEND out "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
      set(in_release TRUE)
    elseif(NOT line MATCHES "^## ${open_bracket}Unreleased${close_bracket}$")
      message(FATAL_ERROR "${CHANGELOG}:${line_number}: a version heading reads "
                          "'## [X.Y.Z] - YYYY-MM-DD' or '## [Unreleased]', not '${line}'")
    endif()
  elseif(in_release)
    if(line MATCHES "^### (.+)$")
      string(APPEND out "  * ${CMAKE_MATCH_1}:\n")
    elseif(line MATCHES "^- (.+)$")
      string(APPEND out "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.+)$")
      string(APPEND out "      ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^${open_bracket}[^${close_bracket}]+${close_bracket}: ")
      # A link definition of the Markdown text.
    elseif(NOT line STREQUAL "")
      string(APPEND out "  ${line}\n")
    endif()
  endif()
endforeach()
string(APPEND out "${trailer}")

if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest released version is '${newest}', but the "
                      "project declares ${VERSION}; add its entry, or change the version")
endif()

string(REPLACE "${semicolon}" ";" out "${out}")
string(REPLACE "${open_bracket}" "[" out "${out}")
string(REPLACE "${close_bracket}" "]" out "${out}")
# The entries end with one blank line between them, none after the last.
string(REGEX REPLACE "\n+$" "\n" out "${out}")
file(WRITE "${OUTPUT}" "${out}")
