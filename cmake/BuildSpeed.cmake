# What keeps a cold build short as the code grows: unity builds (several sources compiled as one),
# one precompiled header of the heavy standard headers shared by every library, one with GoogleTest
# added shared by the test executables, and the lld linker where it is installed.
include(CheckLinkerFlag)

option(ZORVO_UNITY "Compile sources in batches (unity builds)" ON)
set(CMAKE_UNITY_BUILD ${ZORVO_UNITY})
# A source that forgets an include can lean on a neighbour in its batch. The sanitizer build batches
# differently, so such a source meets other neighbours there; -DZORVO_UNITY=OFF checks every one.
if(ZORVO_SANITIZER)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 24)
else()
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
endif()
if(ZORVO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC takes a source included into a batch for a header and warns of its anonymous-namespace types.
  add_compile_options(-Wno-subobject-linkage)
endif()

check_linker_flag(CXX -fuse-ld=lld ZORVO_HAVE_LLD)
if(ZORVO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(ZORVO_PCH_HEADERS
  <algorithm> <any> <atomic> <chrono> <condition_variable> <cstdint> <deque> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread> <variant> <vector>)

add_library(ZorvoPch STATIC ${CMAKE_SOURCE_DIR}/cmake/Pch.cpp)
target_precompile_headers(ZorvoPch PRIVATE ${ZORVO_PCH_HEADERS})
# The same flags as every library (-pthread among them), or the header is not used.
target_link_libraries(ZorvoPch PRIVATE ZorvoExternal)

# The test executables share one header of their own (the standard headers and GoogleTest, without
# optimisation), built by a small program that nothing else waits for.
add_executable(ZorvoTestPch ${CMAKE_SOURCE_DIR}/cmake/Pch.cpp)
target_precompile_headers(ZorvoTestPch PRIVATE ${ZORVO_PCH_HEADERS} <gtest/gtest.h>)
target_link_libraries(ZorvoTestPch PRIVATE ZorvoExternal GTest::gtest_main)

# Libraries share the one header.
function(zorvo_fast_build target)
  target_precompile_headers(${target} REUSE_FROM ZorvoPch)
endfunction()

# Test code needs no optimisation: compiled without, it no longer sets the pace. Test sources share
# their batches too, so names at file scope in one test file must not clash with another's.
# UndefinedBehaviorSanitizer is there for the code under test: in the tests' own code its checks
# would double their compile time.
set(ZORVO_TEST_COMPILE_OPTIONS -O0)
if(ZORVO_SANITIZER STREQUAL "address")
  list(APPEND ZORVO_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()
target_compile_options(ZorvoTestPch PRIVATE ${ZORVO_TEST_COMPILE_OPTIONS})

function(zorvo_test_build target)
  target_precompile_headers(${target} REUSE_FROM ZorvoTestPch)
  target_compile_options(${target} PRIVATE ${ZORVO_TEST_COMPILE_OPTIONS})
endfunction()
