# Writes a gzipped man page, as Debian installs them: either a page written
# by hand (SOURCE), or the page of korvid-cli made from its own help texts,
# so that it never drifts from the tool: the command list of
# `korvid-cli --help`, then every `korvid-cli COMMAND --help` in full.
#
#   cmake -DSOURCE=man/korvid.1 -DVERSION=0.1 -DOUTPUT=korvid.1.gz -P manpage.cmake
#   cmake -DCLI=path/to/korvid-cli -DVERSION=0.1 -DOUTPUT=korvid-cli.1.gz -P manpage.cmake

cmake_minimum_required(VERSION 3.25)

# Help text as literal troff lines: backslashes and minus signs escaped,
# a line that starts with a dot or a quote kept as text.
function(troff_literal text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(run_help out)
  execute_process(COMMAND "${CLI}" ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "korvid-cli ${ARGN} failed: ${failed}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(cli_head [=[
.TH KORVID\-CLI 1 "" "Korvid @VERSION@" "User Commands"
.SH NAME
korvid\-cli \- command\-line tool for Korvid recordings
.SH SYNOPSIS
.B korvid\-cli
.I COMMAND
.RI [ ARGS ...]
.br
.B korvid\-cli
.I COMMAND
.B \-\-help
.SH DESCRIPTION
Reads, converts, renders and synthesises the recordings (\fI.osd\fR) and
channel sets (\fI.osc\fR) of
.BR korvid (1).
.PP
.nf
]=])

set(cli_tail [=[
.SH EXIT STATUS
0 when everything asked was done; otherwise 1, with one line on standard
error,
.IR "korvid\-cli: FILE: reason" ,
naming the file at fault.
.SH SEE ALSO
.BR korvid (1)
]=])

function(cli_page out)
  run_help(usage --help)
  string(REGEX MATCHALL "\n  [a-z0-9-]+ " command_lines "${usage}")
  if(NOT command_lines)
    message(FATAL_ERROR "no commands in the output of korvid-cli --help")
  endif()
  set(page "${cli_head}")
  troff_literal("${usage}" usage_troff)
  string(APPEND page "${usage_troff}.fi\n.SH COMMANDS\n")
  foreach(line ${command_lines})
    string(STRIP "${line}" name)
    run_help(help ${name} --help)
    troff_literal("${help}" help_troff)
    troff_literal("${name}" name_troff)
    string(APPEND page ".SS ${name_troff}\n.nf\n${help_troff}.fi\n")
  endforeach()
  string(APPEND page "${cli_tail}")
  set(${out} "${page}" PARENT_SCOPE)
endfunction()

if(SOURCE)
  file(READ "${SOURCE}" page)
else()
  cli_page(page)
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")

get_filename_component(folder "${OUTPUT}" DIRECTORY)
get_filename_component(name "${OUTPUT}" NAME_WLE)
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${folder}/${name}" "${page}")
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS "${folder}/${name}" FORMAT raw COMPRESSION GZip)
