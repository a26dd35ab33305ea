# Read by ctest (a test include file): lists the GoogleTest cases of one test program and adds them as
# tests, one process for each suite (Suite.*) so that the program's start-up is paid once per suite, not
# once per case. Alone under their own names run the cases named in the long list, those of a program with
# PER_CASE set and those of suites matching PER_CASE_SUITES: they spend their time in the programs they
# start, and side by side they finish sooner. The list is made again when the program is newer than it.
# Set by the caller: EXE, WORKDIR, LONG_LIST (a file, one case a line), LIST_FILE (the generated tests),
# PROGRAM (a name for messages), BASE_SECONDS (a test's time limit), PER_CASE, PER_CASE_SUITES.

cmake_policy(SET CMP0057 NEW)

if(NOT EXISTS "${EXE}")
  add_test("${PROGRAM}_NOT_BUILT" "${EXE}")
  return()
endif()

if(NOT EXISTS "${LIST_FILE}" OR "${EXE}" IS_NEWER_THAN "${LIST_FILE}" OR "${LONG_LIST}" IS_NEWER_THAN "${LIST_FILE}")
  execute_process(COMMAND "${EXE}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60
                  OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_VARIABLE errors)
  if(NOT listed EQUAL 0)
    message(WARNING "${PROGRAM} --gtest_list_tests failed (${listed}): ${errors}")
    add_test("${PROGRAM}_NOT_LISTED" "${EXE}" --gtest_list_tests)
    return()
  endif()
  set(long "")
  if(EXISTS "${LONG_LIST}")
    file(STRINGS "${LONG_LIST}" long)
  endif()
  # Suites in the order listed, each with its cases; the long cases apart.
  set(suites "")
  set(script "")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  (.+)$" AND suite)
      set(case "${suite}.${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${suite}" key)
      if(case IN_LIST long OR PER_CASE OR (PER_CASE_SUITES AND suite MATCHES "${PER_CASE_SUITES}"))
        string(APPEND script "add_test([==[${case}]==] [==[${EXE}]==] [==[--gtest_filter=${case}]==])\n")
        string(APPEND script "set_tests_properties([==[${case}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] ENVIRONMENT MORVALE_HEADLESS=1 TIMEOUT ${BASE_SECONDS} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
        list(APPEND long_of_${key} "${case}")
      else()
        if(NOT suite IN_LIST suites)
          list(APPEND suites "${suite}")
          set(count_${key} 0)
        endif()
        math(EXPR count_${key} "${count_${key}} + 1")
      endif()
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(filter "${suite}.*")
    if(long_of_${key})
      list(JOIN long_of_${key} ":" apart)
      string(APPEND filter "-${apart}")
    endif()
    # A hang is caught all the same; a suite of many cases gets longer.
    math(EXPR seconds "${BASE_SECONDS} + 10 * (${count_${key}} - 1)")
    string(APPEND script "add_test([==[${suite}.*]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] ENVIRONMENT MORVALE_HEADLESS=1 TIMEOUT ${seconds})\n")
  endforeach()
  file(WRITE "${LIST_FILE}" "${script}")
endif()
include("${LIST_FILE}")
