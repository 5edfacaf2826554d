# zendrik_library(<target> [DIRS <sub-folders...>] DEPS <libs...>)
# Builds one static library from every .cpp in the calling folder and in the
# sub-folders named by DIRS (no others). A folder without sources yet becomes
# an INTERFACE library, so the subsystems can be linked before they hold code.
function(zendrik_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(globs_cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(globs_h ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(dir ${ARG_DIRS})
    list(APPEND globs_cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND globs_h ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs_cpp})
  file(GLOB headers CONFIGURE_DEPENDS ${globs_h})
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src
                                                ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src
                                                   ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zendrik_test(<subsystem> [DIRS <sub-folders...>] DEPS <libs...>)
# One GoogleTest program per test folder, from every .cpp in it and in the
# sub-folders named by DIRS, with the shared test main and the loopback test
# peers of tests/support. Tests in the sub-folders find the folder's shared
# fixtures by their bare names.
function(zendrik_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;LABELS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${ARG_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    return()
  endif()
  set(target zendrik_tests_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zendrik_test_main GTest::gtest GTest::gmock)
  if(ARG_DIRS)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Relative, so that the command line is the same in every checkout; the
  # folders themselves come from BuildPaths.h.
  file(RELATIVE_PATH data_subdir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/data)
  target_compile_definitions(${target} PRIVATE ZENDRIK_TEST_DATA_SUBDIR="${data_subdir}")
  set(labels ${name})
  if(ARG_LABELS)
    list(APPEND labels ${ARG_LABELS})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()
