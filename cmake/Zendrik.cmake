# zendrik_precompile_headers(<target> <core|widgets|core_tests|tests>)
# Gives the target the precompiled standard, Qt and GoogleTest headers of
# its kind (cmake/pch/): parsing them took most of each file's compile time.
# Each kind is compiled once, by its own small target, and reused by every
# target of that kind, so all of them must compile with the same flags: the
# build type's and the sanitizers' options are global, and the macros that
# differ between targets (QT_*_LIB, the test folders) are not tested by
# those headers. Files built with other machine options (-mavx2) set
# SKIP_PRECOMPILE_HEADERS.
function(zendrik_precompile_headers target kind)
  if(NOT ZENDRIK_PCH)
    return()
  endif()
  set(donor zendrik_pch_${kind})
  if(NOT TARGET ${donor})
    set(deps_core Qt6::Core)
    set(deps_widgets Qt6::Widgets)
    set(deps_core_tests Qt6::Core GTest::gtest)
    set(deps_tests Qt6::Widgets GTest::gtest)
    set(header_core CorePch.h)
    set(header_widgets WidgetsPch.h)
    set(header_core_tests CoreTestPch.h)
    set(header_tests TestPch.h)
    if(NOT DEFINED header_${kind})
      message(FATAL_ERROR "zendrik_precompile_headers: no kind ${kind}")
    endif()
    add_library(${donor} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/PchDonor.cpp)
    target_link_libraries(${donor} PRIVATE ${deps_${kind}})
    target_include_directories(${donor} PUBLIC ${PROJECT_SOURCE_DIR}/cmake/pch)
    target_compile_options(${donor} PRIVATE -Wall -Wextra)
    set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
    # Included by name through the include path (not by its absolute path),
    # so that the precompiled header is the same in every checkout and the
    # compiler cache serves one clone's objects to another.
    target_precompile_headers(${donor} PRIVATE <${header_${kind}}>)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch)
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# zendrik_unity_build(<target>)
# Compiles the target's files eight at a time (ZENDRIK_UNITY). Files with
# options of their own (-mavx2) stay alone. A type of a file's anonymous
# namespace used in its class then looks to gcc as if it came from a header
# of another file, which is what -Wsubobject-linkage warns of: not so here.
function(zendrik_unity_build target)
  if(ZENDRIK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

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
    zendrik_unity_build(${target})
    if(Qt6::Widgets IN_LIST ARG_DEPS)
      zendrik_precompile_headers(${target} widgets)
    else()
      zendrik_precompile_headers(${target} core)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src
                                                   ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zendrik_test_timeout(<variable> <seconds>)
# Sets <variable> to a test's time limit in this build: <seconds> times
# ZENDRIK_TEST_TIMEOUT_SCALE (1 normally, more in the slower sanitized builds).
function(zendrik_test_timeout variable seconds)
  math(EXPR scaled "${seconds} * ${ZENDRIK_TEST_TIMEOUT_SCALE}")
  set(${variable} ${scaled} PARENT_SCOPE)
endfunction()

# zendrik_test_asan_options(<test program> <test name regex> <options>)
# In the sanitized build, adds <options> to ASAN_OPTIONS for the program's
# tests whose names match the regex, and for no other test. Each call says
# why at its place. ctest reads the written file after listing the tests.
function(zendrik_test_asan_options target pattern options)
  if(NOT ZENDRIK_SANITIZE)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${pattern}" id)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_asan_options_${id}.cmake)
  file(WRITE ${file}
       "foreach(test IN LISTS ${target}_TESTS)\n"
       "  if(test MATCHES [=[${pattern}]=])\n"
       "    set_tests_properties(\${test} PROPERTIES ENVIRONMENT_MODIFICATION\n"
       "                         [=[ASAN_OPTIONS=string_append::${options}]=])\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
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
  zendrik_precompile_headers(${target} tests)
  zendrik_unity_build(${target})
  # Relative, so that the command line is the same in every checkout; the
  # folders themselves come from BuildPaths.h.
  file(RELATIVE_PATH data_subdir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/data)
  target_compile_definitions(${target} PRIVATE ZENDRIK_TEST_DATA_SUBDIR="${data_subdir}")
  set(labels ${name})
  if(ARG_LABELS)
    list(APPEND labels ${ARG_LABELS})
  endif()
  zendrik_test_timeout(discovery_timeout 60)
  zendrik_test_timeout(timeout 300)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${discovery_timeout}
    PROPERTIES LABELS "${labels}" TIMEOUT ${timeout})
endfunction()
