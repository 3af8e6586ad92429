# Makes koltra2's manual page with help2man, from the tool itself: the
# synopsis and description from `koltra2 --help` and `--version`, then a
# section with each command's own `koltra2 COMMAND --help`, so that the page
# says what the tool says and nothing is written twice.
#
#   cmake -DTOOL=koltra2 -DHELP2MAN=help2man -DOUTPUT=koltra2.1 -DCHANGELOG=changelog \
#         -P koltra2_man_page.cmake
#
# help2man runs a program for its --help and --version. It is given a stand-in
# named koltra2 that prints the tool's own texts, with the usage lines in the
# shape help2man takes for the synopsis ("Usage: ...", then "  or:  ..."),
# and the version's first line alone.

execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE overview RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} --help failed (${result})")
endif()

# The overview lists every command on a line of its own, indented by two
# spaces; options begin with '-'.
string(REGEX MATCHALL "\n  [a-z]+" entries "${overview}")
set(commands "")
foreach(entry IN LISTS entries)
    string(STRIP "${entry}" command)
    list(APPEND commands ${command})
endforeach()
list(REMOVE_DUPLICATES commands)
if(NOT commands)
    message(FATAL_ERROR "${TOOL} --help lists no command")
endif()

# Each command's help as it prints, in roff: backslashes escaped, and a line
# that begins with '.' or "'" kept from reading as a request.
set(section "[COMMANDS]\nEach command's own help, as 'koltra2 COMMAND --help' prints it.\n")
foreach(command IN LISTS commands)
    execute_process(COMMAND ${TOOL} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TOOL} ${command} --help failed (${result})")
    endif()
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(APPEND section ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
set(work ${output_dir}/koltra2_man_page)
file(MAKE_DIRECTORY ${work})
set(include ${work}/commands.h2m)
file(WRITE ${include} "${section}")

execute_process(COMMAND ${TOOL} --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} --version failed (${result})")
endif()
string(REGEX REPLACE "\n.*" "\n" version "${version}")
string(REGEX REPLACE "^usage:" "Usage:" usage "${overview}")
string(REGEX REPLACE "\n       koltra2 " "\n  or:  koltra2 " usage "${usage}")
file(WRITE ${work}/help.txt "${usage}")
file(WRITE ${work}/version.txt "${version}")
file(WRITE ${work}/koltra2 "#!/bin/sh\ncase \"$1\" in\n  --version) exec cat '${work}/version.txt' ;;\n  *) exec cat '${work}/help.txt' ;;\nesac\n")
file(CHMOD ${work}/koltra2 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The page's date is the release's, from the newest changelog entry, not
# the day of the build: two builds of one version make the same page. A
# SOURCE_DATE_EPOCH given by the builder stands.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    file(STRINGS ${CHANGELOG} signatures REGEX "^ -- ")
    list(GET signatures 0 newest)
    if(NOT newest MATCHES "([A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ [0-9:]+ [-+][0-9]+)$")
        message(FATAL_ERROR "${CHANGELOG}: no date in its newest entry's line '${newest}'")
    endif()
    execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${CHANGELOG}: date cannot read '${CMAKE_MATCH_1}'")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
execute_process(COMMAND ${HELP2MAN} --no-info --section=1
                        "--name=drive the KOLTRA2 board through its SDK, and check motion files"
                        --include=${include} --output=${OUTPUT} ${work}/koltra2
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed (${result})")
endif()
