# Writes a file's bytes as a C++ header, at build time, so that a page's stylesheet stays a file
# of its own and still needs nothing beside the program:
#
#   cmake -DINPUT=report.css -DOUTPUT=ReportStyle.h -DNAME=kReportStyle -P Embed.cmake
#
# The header holds `inline constexpr char NAME[]`, a string literal of every byte escaped.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
set(lines "")
# 32 hex digits, 16 bytes, a line.
foreach(at RANGE 0 ${length} 32)
  string(SUBSTRING "${hex}" ${at} 32 chunk)
  if(chunk STREQUAL "")
    break()
  endif()
  string(REGEX REPLACE "(..)" "\\\\x\\1" chunk "${chunk}")
  string(APPEND lines "\n    \"${chunk}\"")
endforeach()
if(lines STREQUAL "")
  set(lines " \"\"")
endif()
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
  "// Written from ${source} by Embed.cmake at build time; edit ${source} instead.\n"
  "#pragma once\n\ninline constexpr char ${NAME}[] =${lines};\n")
# Only a changed header is rewritten, so that nothing else is compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
