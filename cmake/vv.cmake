# vv_library(NAME DIRS dir... DEPS target...)
# A static library of every .cpp directly inside the given directories.
function(vv_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs "")
  foreach(d ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vv_test_dir(NAME DIR DEPS target... [CONCURRENCY gtest-filter])
# One GoogleTest executable of every .cpp in tests/DIR (and its subfolders), registered with CTest.
# A test includes the code under test by its path from the top ("engine/ImageMod.h"), the test
# support by "testsupport/..." (a DEPS library of tests/support) and a header of its own folder by
# its bare name.
# The tests the filter selects carry the CTest label "concurrency" (the thread-sanitizer run).
function(vv_test_dir name dir)
  cmake_parse_arguments(ARG "" "CONCURRENCY" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_CONCURRENCY)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_CONCURRENCY}"
      PROPERTIES TIMEOUT 600)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_CONCURRENCY}"
      PROPERTIES TIMEOUT 600 LABELS concurrency)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()
