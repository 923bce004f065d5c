# The steps that the tests of the C++ examples share (included by run_cpp_example.cmake and
# run_set_example.cmake): installs the libraries, headers and CMake package of BUILD_DIR into
# SCRATCH/prefix, configures and builds the example in EXAMPLE_DIR against that prefix, and runs
# FIXTURE_WRITER to write its inputs into SCRATCH/fixtures.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/fixtures)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

run("installing the package" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/prefix --component Unspecified)

set(options -DCMAKE_PREFIX_PATH=${SCRATCH}/prefix -DCMAKE_CXX_COMPILER=${COMPILER})
if(BUILD_TYPE)
  list(APPEND options -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(LAUNCHER)
  list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
if(SANITIZE)
  # Libraries built with a sanitizer need its runtime in the program as well.
  list(APPEND options -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
run("configuring the example" ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${SCRATCH}/build -G ${GENERATOR} ${options})
run("building the example" ${CMAKE_COMMAND} --build ${SCRATCH}/build)

run("writing the fixtures" ${FIXTURE_WRITER} ${SCRATCH}/fixtures)

# expect(<status> <output> <errors pattern> <program> <arguments>...): runs the example's program
# in SCRATCH/fixtures and fails unless it ends with the status and prints the texts.
function(expect status output errors program)
  execute_process(COMMAND ${SCRATCH}/build/${program} ${ARGN} WORKING_DIRECTORY ${SCRATCH}/fixtures
                  RESULT_VARIABLE got_status OUTPUT_VARIABLE got_output ERROR_VARIABLE got_errors)
  if(NOT got_status STREQUAL status OR NOT got_output STREQUAL output OR NOT got_errors MATCHES "${errors}")
    message(FATAL_ERROR "${program} ${ARGN} gave status ${got_status}, output \"${got_output}\", "
                        "errors \"${got_errors}\"")
  endif()
endfunction()
