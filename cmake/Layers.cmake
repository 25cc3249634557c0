# Every layer is the set of .cpp files below its folder, so a new class needs no build edit.
function(zorvo_sources out dir)
  cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per layer, run whole, in random order and twice over: a test that leans
# on state another one left behind fails here. Under the sanitizers, several times slower, each
# executable is split into shards (GoogleTest's own sharding) that ctest runs side by side, each
# shard once: the order is left to the plain build's runs.
if(ZORVO_SANITIZER)
  set(ZORVO_TEST_REPEAT 1)
  set(ZORVO_TEST_SHARDS 4)
else()
  set(ZORVO_TEST_REPEAT 2)
  set(ZORVO_TEST_SHARDS 1)
endif()
# `layer` is the library the suite tests, or a test support library (zorvo_test_support) over it,
# whose sources the suite leaves out of its own. The tests LONG names (a GoogleTest filter) take far
# longer than the rest: they run as an entry of their own, <name>.long, labelled "long", which ctest
# starts first so that they do not end a pass alone; the other entries leave them out. The target
# ZorvoLongTests builds the executables that hold them, so that they can start before the rest is
# built.
add_custom_target(ZorvoLongTests)
function(zorvo_test_suite name dir layer)
  cmake_parse_arguments(ARG "" "LONG" "" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  get_target_property(support ${layer} ZORVO_TEST_SUPPORT_SOURCES)
  if(support)
    list(REMOVE_ITEM found ${support})
  endif()
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  zorvo_test_build(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/Platform)
  target_link_libraries(${name} PRIVATE ${layer} Testing GTest::gtest_main)
  zorvo_needs_at_run_time(${name} ${ZORVO_TOOL_TARGETS})
  set(run ${name} --gtest_shuffle --gtest_repeat=${ZORVO_TEST_REPEAT})
  set(environment "ZORVO_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_LONG)
    add_dependencies(ZorvoLongTests ${name})
    add_test(NAME ${name}.long COMMAND ${run} --gtest_filter=${ARG_LONG})
    set_tests_properties(${name}.long PROPERTIES ENVIRONMENT "${environment}" COST 1000 LABELS long)
    list(APPEND run --gtest_filter=-${ARG_LONG})
  endif()
  if(ZORVO_TEST_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${run})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${ZORVO_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${run})
    set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${ZORVO_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# Fixtures that several suites share, compiled once into a library over `layer` (sources relative to
# the repository root).
function(zorvo_test_support name layer)
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  add_library(${name} STATIC ${sources})
  zorvo_fast_build(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/Platform)
  target_link_libraries(${name} PUBLIC ${layer} Testing GTest::gtest)
  set_target_properties(${name} PROPERTIES ZORVO_TEST_SUPPORT_SOURCES "${sources}")
endfunction()

# A static library over the sources given, or an interface library when there are none; the
# variable named `scope_var` receives the scope of its usage requirements (PUBLIC or INTERFACE).
function(zorvo_library name scope_var)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    zorvo_fast_build(${name})
    set(${scope_var} PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    set(${scope_var} INTERFACE PARENT_SCOPE)
  endif()
endfunction()

# A layer library over the sources below `dir`, seen from its dependants with include paths from
# the layer root and the repository root.
function(zorvo_layer name dir exclude dependency)
  zorvo_sources(sources ${dir} EXCLUDE "${exclude}")
  zorvo_library(${name} scope ${sources})
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} ${scope} ${dependency})
endfunction()

# Programs a test executable starts: built before it is linked, without holding back its compilation
# (a target dependency would make every one of its sources wait).
function(zorvo_needs_at_run_time target)
  foreach(needed ${ARGN})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${needed}>)
  endforeach()
endfunction()
