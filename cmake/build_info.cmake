# Writes build_info.json {"built": "<commit> <UTC date>"} for the build stamp.
# Run as a script: cmake -DOUT=<file> -DSOURCE=<source dir> -P build_info.cmake
execute_process(COMMAND git -C "${SOURCE}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
if(NOT git_result EQUAL 0 OR commit STREQUAL "")
  set(commit "unknown")
endif()
string(TIMESTAMP date "%Y-%m-%d %H:%M UTC" UTC)
file(WRITE "${OUT}.tmp" "{\"built\": \"${commit} ${date}\"}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
