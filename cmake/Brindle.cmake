# Shared build rules: every library is one shared target whose sources are the
# .cpp files of its folder (tests excluded); the library's start-up unit, which
# registers what the library offers, is linked last so that its static object
# is constructed after every constant of the library.

set(BRINDLE_WARNINGS -Wall -Wextra)

# Headers that nearly every unit includes, parsed once per target: Qt's headers alone
# cost about two seconds a unit under C++20.
set(BRINDLE_COMMON_HEADERS
  <algorithm> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <optional> <string> <utility> <vector>
  <QByteArray> <QDir> <QFile> <QFileInfo> <QMetaType> <QObject> <QString> <QStringList>
  <QVariant>)

# Test code (suites, corpus replays, seed writers) is optimised for a quick build and
# for debugging; the libraries it exercises keep the build type's optimisation.
function(brindle_test_code target)
  target_compile_options(${target} PRIVATE ${BRINDLE_WARNINGS}
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)
endfunction()

function(brindle_add_library name)
  cmake_parse_arguments(ARG "" "STARTUP" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(ARG_STARTUP)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_STARTUP})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_STARTUP})
  endif()
  # AUTOMOC under Ninja reruns only when a file it read before changes, so a new
  # header with Q_OBJECT would never be seen. The source list, rewritten only when
  # it changes and read as a list file, counts among those files.
  string(REPLACE ";" "\n# " source_lines "${sources}")
  set(source_list ${CMAKE_CURRENT_BINARY_DIR}/${name}Sources.cmake)
  file(CONFIGURE OUTPUT ${source_list} CONTENT "# ${source_lines}\n")
  include(${source_list})
  add_library(${name} SHARED ${sources})
  add_library(brindle::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  # Unique symbols (statics of inline functions and templates) would pin a library in the
  # process, so that its unload steps never ran when it is unloaded.
  target_compile_options(${name} PRIVATE ${BRINDLE_WARNINGS} $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_precompile_headers(${name} PRIVATE ${BRINDLE_COMMON_HEADERS})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  install(TARGETS ${name} EXPORT brindleTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(BRINDLE_PYTHON)
    # The Python package loads the libraries: its component installs them too (without the link
    # that only linkers read), so that it imports when installed alone.
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT python NAMELINK_SKIP)
  endif()
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name}
          FILES_MATCHING PATTERN "*.h" PATTERN "tests" EXCLUDE)
  set_property(GLOBAL APPEND PROPERTY BRINDLE_LIBRARIES ${name})
endfunction()

# One GoogleTest executable per library from the .cpp files of its tests/ folder.
function(brindle_add_tests name)
  if(NOT BRINDLE_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}Tests ${sources})
  # Test sources are compiled eight to a unit: their headers are parsed and their inline
  # code generated once per batch rather than once per file.
  set_target_properties(${name}Tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  brindle_test_code(${name}Tests)
  target_precompile_headers(${name}Tests PRIVATE ${BRINDLE_COMMON_HEADERS} <gtest/gtest.h>)
  target_include_directories(${name}Tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${name}Tests PRIVATE ${name} GTest::gtest_main ${ARGN})
  target_compile_definitions(${name}Tests PRIVATE
    BRINDLE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "TZ=UTC;LANG=C.UTF-8;LC_ALL=C.UTF-8")
endfunction()

function(brindle_install_package)
  include(CMakePackageConfigHelpers)
  install(EXPORT brindleTargets NAMESPACE brindle:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/brindle)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/brindleConfig.cmake.in
    ${PROJECT_BINARY_DIR}/brindleConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/brindle)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/brindleConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/brindleConfig.cmake ${PROJECT_BINARY_DIR}/brindleConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/brindle)
endfunction()
