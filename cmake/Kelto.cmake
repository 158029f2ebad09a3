# Shared helpers for our own targets.

# kelto_warnings(target): warnings on and treated as errors for our own code.
function(kelto_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()

# kelto_library(name SOURCES... [DEPS ...]): a subsystem library whose public headers
# live in its own folder and are included as "subsystem/Header.h" from src/.
function(kelto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A subsystem that has no code yet still exists for its dependents.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kelto_warnings(${name})
endfunction()

# kelto_test(name SOURCES... [DEPS ...] [LABELS ...] [NEEDS_DISPLAY]): a GoogleTest program
# registered with ctest. Tests run from the build folder so "Data/..." resolves.
find_package(GTest)
function(kelto_test name)
  cmake_parse_arguments(ARG "NEEDS_DISPLAY" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(KELTO_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/KeepLibrariesLoaded.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  kelto_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(labels unit ${ARG_LABELS})
  if(ARG_NEEDS_DISPLAY)
    list(APPEND labels display)
  endif()
  # Points played in a test are recorded and journalled like a player's: they go to a data
  # folder of the test's own, never the home folder of whoever runs the tests.
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 300
                       ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/tests/data-home/${name}")
endfunction()

# kelto_fuzzer(name SOURCES... DEPS ... SECONDS n [CORPUS dir] [DICT file] [ARGS ...] [NEEDS_DISPLAY]):
# a libFuzzer target (clang builds only), run for a bounded time as a test labelled "fuzz"
# (scripts/fuzz finds every such test). CORPUS (or SEEDS, the same) is the seed corpus kept in
# the repository: runs read it but write what they find into
# ${CMAKE_BINARY_DIR}/fuzz/corpus/<name>/, never there. ARGS are further libFuzzer flags.
function(kelto_fuzzer name)
  cmake_parse_arguments(ARG "NEEDS_DISPLAY" "SECONDS;CORPUS;SEEDS;DICT" "SOURCES;DEPS;ARGS" ${ARGN})
  if(ARG_SEEDS AND NOT ARG_CORPUS)
    set(ARG_CORPUS ${ARG_SEEDS})
  endif()
  if(NOT KELTO_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  kelto_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # One seed: a run in the suite walks the same inputs first every time, so that what it
  # finds shows again; scripts/fuzz explores with fresh seeds.
  set(args -seed=1 -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 ${ARG_ARGS})
  if(ARG_DICT)
    list(APPEND args -dict=${ARG_DICT})
  endif()
  set(corpus)
  if(ARG_CORPUS)
    set(found ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
    file(MAKE_DIRECTORY ${found})
    set(corpus ${found} ${ARG_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${args} ${corpus} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(labels fuzz)
  if(ARG_NEEDS_DISPLAY)
    list(APPEND labels display)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600)
endfunction()
