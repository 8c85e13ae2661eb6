# Warnings and sanitizers shared by every nalvo target.

set(NALVO_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, 'address,undefined' or 'thread'")
option(NALVO_WERROR "Treat compiler warnings as errors" OFF)

if(NALVO_SANITIZE)
  add_compile_options(-fsanitize=${NALVO_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${NALVO_SANITIZE})
endif()

function(nalvo_set_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wnull-dereference)
  if(NALVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC's sanitizer instrumentation makes -Wmaybe-uninitialized report values that are
  # plainly initialised (inside std::optional<std::variant<...>>, <regex>); the plain build
  # keeps the warning.
  if(NALVO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# nalvo_module(NAME SOURCES... [DEPS ...]): one static library per module folder, named
# nalvo_NAME, whose public headers are included as "NAME/header.h".
function(nalvo_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(nalvo_${name} STATIC ${ARG_SOURCES})
    target_include_directories(nalvo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(nalvo_${name} PUBLIC ${ARG_DEPS})
    nalvo_set_options(nalvo_${name})
  else()
    add_library(nalvo_${name} INTERFACE)
    target_include_directories(nalvo_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(nalvo_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# nalvo_test(NAME SOURCES... [DEPS ...] [LABELS ...]): a GoogleTest program whose cases
# ctest runs one by one.
function(nalvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  nalvo_set_options(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_LIST ${name}_TESTS)
  # Labels are set after discovery by a file of our own: passed through the discovery's
  # PROPERTIES, a list of several labels would lose all but the first.
  # The concurrency tests also run under ThreadSanitizer, which builds only these.
  if("concurrency" IN_LIST ARG_LABELS)
    if(NOT TARGET concurrency_tests)
      add_custom_target(concurrency_tests)
    endif()
    add_dependencies(concurrency_tests ${name})
  endif()
  if(ARG_LABELS)
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
         "if(${name}_TESTS)\n"
         "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
endfunction()

# nalvo_fuzz(NAME SOURCES... [DEPS ...]): a libFuzzer target (clang only, NALVO_FUZZ on),
# part of the target fuzz_targets. scripts/test runs each a short while on its seed corpus
# tests/fuzz/corpus/NAME; scripts/fuzz runs them longer.
function(nalvo_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  nalvo_set_options(${name})
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
endfunction()
