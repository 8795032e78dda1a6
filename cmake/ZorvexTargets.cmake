# Helpers that turn a folder into a library, a test executable or benchmarks.
# Sources are globbed so that adding a unit needs no edit here.

# zv_library(NAME DIR [LIBS...]): a static library of every .cpp directly in DIR.
# A layer whose folder holds no sources yet is an interface library, so the
# layers above can already link it.
function(zv_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${dir})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dir})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# The test environment (headless GL, silent audio, a private per-user folder)
# is set by the shared test main in tests/support before anything starts.

# zv_test(NAME DIR LIBS...): one GoogleTest executable of every .cpp in DIR.
function(zv_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} zv_testsupport GTest::gtest GTest::gmock)
  set(discovery WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  # The long tests of ZV_LONG_TESTS (a GoogleTest filter) start first, so a
  # parallel run does not end waiting for one begun last.
  set(rest "")
  if(ZV_LONG_TESTS)
    gtest_discover_tests(${name} ${discovery} TEST_FILTER "${ZV_LONG_TESTS}" PROPERTIES COST 1000)
    set(rest "-${ZV_LONG_TESTS}")
  endif()
  gtest_discover_tests(${name} ${discovery} TEST_FILTER "${rest}")
endfunction()

# zv_bench(LIBS...): one Google Benchmark program per .cpp in bench/.
function(zv_bench_dir dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(n ${src} NAME_WE)
    add_executable(bench_${n} ${src})
    target_link_libraries(bench_${n} PRIVATE ${ARGN} benchmark::benchmark)
    # Benchmarks that read generated data find the build's data folder here.
    target_compile_definitions(bench_${n} PRIVATE ZV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()

# zv_fuzz_dir(DIR LIBS...): one libFuzzer target per .cpp in DIR; seeds in DIR/corpus/<name>.
function(zv_fuzz_dir dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(n ${src} NAME_WE)
    add_executable(fuzz_${n} ${src})
    target_link_libraries(fuzz_${n} PRIVATE ${ARGN})
    target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
