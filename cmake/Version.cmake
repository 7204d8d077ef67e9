# Everything derived from the project's version and release date, for the rest of the build:
#   TORVANE_GENERATED_DIR      the folder of generated sources; it holds core/Version.h
#   TORVANE_SHORT_VERSION      major.minor, as the window's title shows it
#   TORVANE_VERSION_QUAD       major.minor.patch.tweak, as Windows resources and MSI give it
#   TORVANE_VERSION_COMMAS     the same with commas, for a VERSIONINFO record
#   TORVANE_RELEASE_MONTH      "December 2026": the manual pages' date
#   TORVANE_RELEASE_RFC2822    "Sun, 13 Dec 2026 00:00:00 +0000": the Debian changelog's date
#   TORVANE_RELEASE_EPOCH      the release day in seconds since 1970, for SOURCE_DATE_EPOCH
#   TORVANE_COPYRIGHT          "Copyright (c) YEAR HOLDER"

set(TORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(TORVANE_SHORT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(_tweak 0)
if(NOT "${PROJECT_VERSION_TWEAK}" STREQUAL "")
    set(_tweak ${PROJECT_VERSION_TWEAK})
endif()
set(_patch 0)
if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
    set(_patch ${PROJECT_VERSION_PATCH})
endif()
set(TORVANE_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_patch}.${_tweak}")
set(TORVANE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${_patch},${_tweak}")

if(NOT TORVANE_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "TORVANE_RELEASE_DATE must read YYYY-MM-DD, not '${TORVANE_RELEASE_DATE}'")
endif()
set(_year ${CMAKE_MATCH_1})
set(_day_text ${CMAKE_MATCH_3})
math(EXPR _month "1${CMAKE_MATCH_2} - 100")
math(EXPR _day "1${CMAKE_MATCH_3} - 100")
set(_month_names January February March April May June July August September October November
    December)
math(EXPR _month_index "${_month} - 1")
list(GET _month_names ${_month_index} _month_name)
set(TORVANE_RELEASE_MONTH "${_month_name} ${_year}")

# Days since 1970-01-01 by the civil-calendar formula (proleptic Gregorian), then the weekday.
set(_y ${_year})
if(_month LESS_EQUAL 2)
    math(EXPR _y "${_year} - 1")
endif()
math(EXPR _era "${_y} / 400")
math(EXPR _yoe "${_y} - ${_era} * 400")
math(EXPR _mp "(${_month} + 9) % 12")
math(EXPR _doy "(153 * ${_mp} + 2) / 5 + ${_day} - 1")
math(EXPR _doe "${_yoe} * 365 + ${_yoe} / 4 - ${_yoe} / 100 + ${_doy}")
math(EXPR _days "${_era} * 146097 + ${_doe} - 719468")
math(EXPR TORVANE_RELEASE_EPOCH "${_days} * 86400")
math(EXPR _weekday "(${_days} + 4) % 7") # 1970-01-01 was a Thursday
set(_weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET _weekday_names ${_weekday} _weekday_name)
string(SUBSTRING "${_month_name}" 0 3 _month_abbreviation)
set(TORVANE_RELEASE_RFC2822
    "${_weekday_name}, ${_day_text} ${_month_abbreviation} ${_year} 00:00:00 +0000")

set(TORVANE_COPYRIGHT "Copyright (c) ${TORVANE_COPYRIGHT_YEAR} ${TORVANE_COPYRIGHT_HOLDER}")

configure_file("${CMAKE_CURRENT_LIST_DIR}/Version.h.in" "${TORVANE_GENERATED_DIR}/core/Version.h"
               @ONLY)
