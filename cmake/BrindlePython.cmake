# Build rules of the Python package `brindle`: every extension module is one
# Cython source, translated to C++ and built as a Python module into the
# staging tree ${BRINDLE_PYTHON_DIR}, which also receives the package's
# pure-Python files. The staging tree is importable as it is (setup.sh points
# the project's virtual environment at it); `cmake --install --component python`
# puts the same tree into ${BRINDLE_PYTHON_INSTALL_DIR}.

find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module NumPy)
find_program(BRINDLE_CYTHON NAMES cython3 cython REQUIRED)

set(BRINDLE_PYTHON_SOURCE_DIR ${PROJECT_SOURCE_DIR}/src)
set(BRINDLE_PYTHON_DIR ${PROJECT_BINARY_DIR}/python)
set(BRINDLE_PYTHON_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/python3/dist-packages
    CACHE STRING "Folder below the install prefix that receives the Python package")

# Every .pxd of the package: a module is translated again when any of them changes.
file(GLOB_RECURSE BRINDLE_PXD_FILES CONFIGURE_DEPENDS ${BRINDLE_PYTHON_SOURCE_DIR}/*.pxd)

# Native functions between the modules: a module's .pxd declares its cdef functions;
# Cython publishes them in that order in the module's __pyx_capi__, each in a capsule
# named by the function's C++ type as Cython prints it, which is the text importers
# compare byte for byte. Cython 0.29 prints the texts the modules agree on as they
# are, with nothing to rewrite: `const T&` gives "T const &", a C++ class template
# result keeps a blank after its ">" ("std::unique_ptr<BufferApi::I_Buffer>  (PyObject *)"),
# an enumeration declared `cdef enum` in a `cdef extern ... namespace` block gives
# "enum BufferApi::E_DataType", `object` gives "PyObject *". An importer binds every
# name of its `from brindle.io.<module> cimport ...` lines when it is imported:
# modules in the order of their first such line, names in the order of the source's
# .pxd (a name that is only cimported is bound too).

# brindle_add_extension_module(<dotted name> [SOURCE <file.pyx>] [OUTPUT_DIR <dir>]
#                              [LINKS <targets>...] [NO_INSTALL])
# Translates the module's .pyx (by default src/<dotted name as path>.pyx) with
# Cython and builds it as the extension module <dotted name>. The dotted name
# must agree with the package folders (each holding an __init__.py) around the
# .pyx, since Cython takes the module's full name from them; its capsule table,
# tracebacks and messages carry that name.
function(brindle_add_extension_module dotted)
  cmake_parse_arguments(ARG "NO_INSTALL" "SOURCE;OUTPUT_DIR" "LINKS" ${ARGN})
  string(REPLACE "." "/" relative ${dotted})
  get_filename_component(short ${relative} NAME)
  get_filename_component(package ${relative} DIRECTORY)
  if(NOT ARG_SOURCE)
    set(ARG_SOURCE ${BRINDLE_PYTHON_SOURCE_DIR}/${relative}.pyx)
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${BRINDLE_PYTHON_DIR}/${package})
  endif()
  string(REPLACE "." "_" target ${dotted})
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)

  # cython3 imports pythran, which warns about the numpy of Debian 12 on every run.
  add_custom_command(OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -E env PYTHONWARNINGS=ignore::FutureWarning
            ${BRINDLE_CYTHON} -3 --cplus -I ${BRINDLE_PYTHON_SOURCE_DIR} -o ${cpp} ${ARG_SOURCE}
    DEPENDS ${ARG_SOURCE} ${BRINDLE_PXD_FILES}
    COMMENT "Cython ${dotted}"
    VERBATIM)

  Python3_add_library(${target} MODULE WITH_SOABI ${cpp})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${short}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden)
  # Cython's own helper code leaves parameters unused and, for typed memoryviews, casts
  # to const types and counts with ++ on volatile; everything else is held to our warnings.
  target_compile_options(${target} PRIVATE ${BRINDLE_WARNINGS}
    -Wno-unused-parameter -Wno-ignored-qualifiers
    $<$<CXX_COMPILER_ID:GNU>:-Wno-volatile> $<$<CXX_COMPILER_ID:Clang>:-Wno-deprecated-volatile>)
  # Cython calls the body of every generator through a pointer of another function type, which
  # clang's check of function types reports in each module that holds a generator expression.
  if(BRINDLE_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=function>)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${BRINDLE_PYTHON_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE Python3::NumPy ${ARG_LINKS})
  if(NOT ARG_NO_INSTALL)
    set(destination ${BRINDLE_PYTHON_INSTALL_DIR}/${package})
    file(RELATIVE_PATH to_libraries /${destination} /${CMAKE_INSTALL_LIBDIR})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libraries}")
    install(TARGETS ${target} LIBRARY DESTINATION ${destination} COMPONENT python)
  endif()
  add_dependencies(${target} brindle_python_files)
endfunction()

# Copies the package's pure-Python files into the staging tree and installs them.
function(brindle_stage_python_files)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${BRINDLE_PYTHON_SOURCE_DIR}
       ${BRINDLE_PYTHON_SOURCE_DIR}/brindle/*.py)
  set(outputs)
  foreach(source IN LISTS sources)
    set(output ${BRINDLE_PYTHON_DIR}/${source})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BRINDLE_PYTHON_SOURCE_DIR}/${source} ${output}
      DEPENDS ${BRINDLE_PYTHON_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND outputs ${output})
    get_filename_component(folder ${source} DIRECTORY)
    install(FILES ${BRINDLE_PYTHON_SOURCE_DIR}/${source}
            DESTINATION ${BRINDLE_PYTHON_INSTALL_DIR}/${folder} COMPONENT python)
  endforeach()
  add_custom_target(brindle_python_files ALL DEPENDS ${outputs})
endfunction()
