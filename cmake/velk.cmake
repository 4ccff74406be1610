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
