# Files embedded at build time: a generated C++ source holds the bytes of
# each file, returned by a function of its own, so that a page's CSS and
# scripts stay files of their own and no C++ string keeps a copy of them.
#
#   include(${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake)
#   koltra2_embed_files(OUTPUT dir/page_assets.cpp HEADER page_assets.h
#                       NAMESPACE a::b FILES PageStyle=page.css PageScript=page.js)
#
# adds the build step that writes OUTPUT, defining `std::string_view
# PageStyle()` and so on (declared by the caller in HEADER); list OUTPUT
# among a target's sources. The step runs this file as a script.
if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(KOLTRA2_EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
    function(koltra2_embed_files)
        cmake_parse_arguments(EMBED "" "OUTPUT;HEADER;NAMESPACE" "FILES" ${ARGN})
        set(names "")
        set(files "")
        foreach(pair IN LISTS EMBED_FILES)
            if(NOT pair MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.+)$")
                message(FATAL_ERROR "koltra2_embed_files: '${pair}' is not NAME=FILE")
            endif()
            list(APPEND names ${CMAKE_MATCH_1})
            list(APPEND files ${CMAKE_MATCH_2})
        endforeach()
        string(REPLACE ";" "," nameList "${names}")
        string(REPLACE ";" "," fileList "${files}")
        add_custom_command(OUTPUT ${EMBED_OUTPUT}
                           COMMAND ${CMAKE_COMMAND} -DOUTPUT=${EMBED_OUTPUT}
                                   -DHEADER=${EMBED_HEADER} -DNAMESPACE=${EMBED_NAMESPACE}
                                   -DNAMES=${nameList} -DFILES=${fileList}
                                   -P ${KOLTRA2_EMBED_FILES_SCRIPT}
                           DEPENDS ${files} ${KOLTRA2_EMBED_FILES_SCRIPT}
                           COMMENT "Embedding ${nameList}"
                           VERBATIM)
    endfunction()
    return()
endif()

# The build step: -DOUTPUT, -DHEADER, -DNAMESPACE, and the names and files
# as lists separated by commas in -DNAMES and -DFILES.
string(REPLACE "," ";" names "${NAMES}")
string(REPLACE "," ";" files "${FILES}")
set(text "// Made at build time by EmbedFiles.cmake from the files named below; edit\n")
string(APPEND text "// those, not this.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n")
foreach(name file IN ZIP_LISTS names files)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR bytes "${digits} / 2")
    if(bytes EQUAL 0)
        message(FATAL_ERROR "EmbedFiles: ${file} is empty")
    endif()
    # Sixteen bytes a line (CMake's expressions know no counted repeats).
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " hex "${hex}")
    get_filename_component(shown "${file}" NAME)
    string(APPEND text "\n// ${shown}, ${bytes} bytes.\nstd::string_view ${name}() {\n")
    string(APPEND text "    static constexpr unsigned char BYTES[] = {\n    ${hex}};\n")
    string(APPEND text "    return std::string_view(reinterpret_cast<const char*>(BYTES), ")
    string(APPEND text "sizeof BYTES);\n}\n")
endforeach()
string(APPEND text "\n}  // namespace ${NAMESPACE}\n")

# Written only when it changes, so that nothing is rebuilt for nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
