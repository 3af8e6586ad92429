# Files embedded at build time: a generated C++ source holds the bytes of
# each file, returned by a function of its own, so that a page's CSS and
# scripts stay files of their own and no C++ string keeps a copy of them.
#
#   include(${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake)
#   koltra2_embed_files(OUTPUT dir/page_assets.cpp HEADER page_assets.h
#                       NAMESPACE a::b FILES PageStyle=page.css PageScript=page.js)
#
# adds the build step that writes OUTPUT, defining `std::string_view
# PageStyle()` and so on (declared by the caller in HEADER), and beside each
# `std::string_view PageStyleSha256()`, the SHA-256 of the file's bytes in
# base64, as a content security policy names a script or a style it lets
# run ('sha256-...'); list OUTPUT among a target's sources. The step runs
# this file as a script. With TABLE Files (and BASE folder) it also defines
# `const std::vector<EmbeddedFile>& Files()`, the files by name (their path
# from BASE, '/' between folders; a file outside BASE by its own name) and
# function, in the order given; HEADER declares the struct EmbeddedFile
# {std::string_view name; std::string_view (*bytes)();}, so that the list
# of files is the one given here.
if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(KOLTRA2_EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
    function(koltra2_embed_files)
        cmake_parse_arguments(EMBED "" "OUTPUT;HEADER;NAMESPACE;TABLE;BASE" "FILES" ${ARGN})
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
                                   -DTABLE=${EMBED_TABLE} -DBASE=${EMBED_BASE}
                                   -P ${KOLTRA2_EMBED_FILES_SCRIPT}
                           DEPENDS ${files} ${KOLTRA2_EMBED_FILES_SCRIPT}
                           COMMENT "Embedding ${nameList}"
                           VERBATIM)
    endfunction()
    return()
endif()

# The build step: -DOUTPUT, -DHEADER, -DNAMESPACE, and the names and files
# as lists separated by commas in -DNAMES and -DFILES.

# The base64 of the 32 bytes whose hexadecimal digits are `hex`: ten groups
# of three bytes, four characters each, then two bytes, three characters
# and the padding.
function(koltra2_sha256_base64 hex out)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    set(text "")
    foreach(at RANGE 0 60 6)
        if(at LESS 60)
            string(SUBSTRING "${hex}" ${at} 6 group)
            math(EXPR value "0x${group}")
            set(shifts 18 12 6 0)
        else()
            string(SUBSTRING "${hex}" ${at} 4 group)
            math(EXPR value "0x${group} << 2")
            set(shifts 12 6 0)
        endif()
        foreach(shift IN LISTS shifts)
            math(EXPR index "(${value} >> ${shift}) & 63")
            string(SUBSTRING "${alphabet}" ${index} 1 character)
            string(APPEND text "${character}")
        endforeach()
    endforeach()
    set(${out} "${text}=" PARENT_SCOPE)
endfunction()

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
    file(SHA256 "${file}" digest)
    koltra2_sha256_base64(${digest} digest)
    string(APPEND text "\nstd::string_view ${name}Sha256() {\n    return \"${digest}\";\n}\n")
endforeach()
if(TABLE)
    string(APPEND text "\nconst std::vector<EmbeddedFile>& ${TABLE}() {\n")
    string(APPEND text "    static const std::vector<EmbeddedFile> files = {\n")
    foreach(name file IN ZIP_LISTS names files)
        file(RELATIVE_PATH relative "${BASE}" "${file}")
        if(NOT BASE OR relative MATCHES "^\\.\\.")
            get_filename_component(relative "${file}" NAME)
        endif()
        string(APPEND text "        {\"${relative}\", ${name}},\n")
    endforeach()
    string(APPEND text "    };\n    return files;\n}\n")
endif()
string(APPEND text "\n}  // namespace ${NAMESPACE}\n")

# Written only when it changes, so that nothing is rebuilt for nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
