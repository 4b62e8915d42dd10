# cmake -DVBSRUN=... -DSCRIPT=x.vbs -P run_conformance.cmake: runs the script and compares what
# it prints (errors included) with x.out.
string(REGEX REPLACE "\\.vbs$" ".out" expected_file "${SCRIPT}")
if(NOT EXISTS "${expected_file}")
  message(FATAL_ERROR "no expected output ${expected_file}")
endif()
execute_process(COMMAND "${VBSRUN}" "${SCRIPT}" OUTPUT_VARIABLE output ERROR_VARIABLE output
                RESULT_VARIABLE rc TIMEOUT 60)
file(READ "${expected_file}" expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${SCRIPT} printed (exit ${rc}):\n${output}\nexpected:\n${expected}")
endif()
