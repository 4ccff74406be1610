# Build helpers shared by every area.

# Adds each directory matching the given patterns that holds a CMakeLists.txt.
function(velk_add_areas)
  foreach(pattern IN LISTS ARGN)
    file(GLOB dirs LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${pattern}")
    list(SORT dirs)
    foreach(dir IN LISTS dirs)
      if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${dir}" AND EXISTS "${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt")
        get_property(done GLOBAL PROPERTY "velk_area_${dir}")
        if(NOT done)
          set_property(GLOBAL PROPERTY "velk_area_${dir}" TRUE)
          add_subdirectory("${CMAKE_SOURCE_DIR}/${dir}" "${CMAKE_BINARY_DIR}/${dir}")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# velk_sanitizer_defaults(): the sanitizer runtime's default options
# (cmake/sanitizer_defaults.cpp) into every executable defined so far, in the
# current directory and below. Options given at run time still override them.
function(velk_sanitizer_defaults)
  set(dirs "${CMAKE_CURRENT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${t} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/sanitizer_defaults.cpp")
      endif()
    endforeach()
  endwhile()
endfunction()

# velk_library(name SOURCES ... LIBS ...): a static library whose headers are
# included as "area/file.h" from src/.
function(velk_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_compile_definitions(${name} PUBLIC
    VELK_RES_ROOT="${VELK_RES_ROOT}" VELK_SOURCE_RES="${VELK_SOURCE_RES}")
endfunction()

# velk_test(name SOURCES ... LIBS ...): a GoogleTest executable registered
# with CTest, one CTest case per test. Fixtures live in tests/fixtures; pictures
# a test saves for people to look at go under VELK_TEST_OUTPUT (build tree).
function(velk_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VELK_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    VELK_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output"
    VELK_RES_ROOT="${VELK_RES_ROOT}" VELK_SOURCE_RES="${VELK_SOURCE_RES}")
  add_dependencies(${name} velk_res)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# velk_bench(name SOURCES ... LIBS ...): a Google Benchmark executable.
function(velk_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(${name} velk_res)
endfunction()

# velk_fuzz_target(name SOURCES ... LIBS ... [SEEDS file...] GOOD file): one reader
# under fuzzing, declared once. The sources define velk::fuzz::init and
# velk::fuzz::read (tests/fuzz/fuzz_target.h).
# - With VELK_FUZZ: the libFuzzer executable fuzz_<name>, listed for
#   scripts/fuzz.sh in <build>/fuzz/targets/<name>.txt.
# - Otherwise (with the tests): fuzz_replay_<name>, which CTest runs over the
#   seeds and every regression input; each must be read or refused with a
#   reason, and the GOOD file must read after each of them.
# Seeds: the committed tests/fuzz/corpus/<name>/, the SEEDS files
# (copied at build time into <build>/fuzz/seeds/<name>/, where generated seeds
# go too). Regression inputs: tests/fuzz/regressions/<name>/.
function(velk_fuzz_target name)
  if(NOT VELK_FUZZ AND NOT VELK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "GOOD" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT A_GOOD)
    message(FATAL_ERROR "velk_fuzz_target(${name}): name a GOOD file that must always read")
  endif()
  set(fuzz_dir "${CMAKE_SOURCE_DIR}/tests/fuzz")
  set(seed_dir "${CMAKE_BINARY_DIR}/fuzz/seeds/${name}")
  set(corpus_dir "${fuzz_dir}/corpus/${name}")
  set(regression_dir "${fuzz_dir}/regressions/${name}")
  file(MAKE_DIRECTORY "${seed_dir}" "${corpus_dir}" "${regression_dir}")
  set(copies)
  foreach(seed IN LISTS A_SEEDS)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy "${seed}" "${seed_dir}/")
  endforeach()
  add_custom_target(fuzz_seeds_${name} ALL ${copies} VERBATIM)
  add_dependencies(fuzz_seeds_${name} velk_fuzz_seeds)
  if(VELK_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} ${A_SOURCES} "${fuzz_dir}/fuzz_main.cpp" "${fuzz_dir}/fuzz_support.cpp")
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz/targets/${name}.txt"
      CONTENT "binary=$<TARGET_FILE:${exe}>\nseeds=${seed_dir}\ncorpus=${corpus_dir}\nregressions=${regression_dir}\n")
    add_dependencies(velk_fuzz_all ${exe} fuzz_seeds_${name})
  else()
    set(exe fuzz_replay_${name})
    add_executable(${exe} ${A_SOURCES} "${fuzz_dir}/replay_main.cpp" "${fuzz_dir}/fuzz_support.cpp")
    add_dependencies(${exe} fuzz_seeds_${name})
    add_test(NAME fuzz_replay_${name}
      COMMAND ${exe} --good "${A_GOOD}" "${seed_dir}" "${corpus_dir}" "${regression_dir}")
    set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 120)
  endif()
  target_include_directories(${exe} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${fuzz_dir}/..")
  target_link_libraries(${exe} PRIVATE ${A_LIBS})
  target_compile_definitions(${exe} PRIVATE VELK_RES_ROOT="${VELK_RES_ROOT}")
endfunction()
