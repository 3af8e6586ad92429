# Turns files into a C++ source that holds each one's bytes, at build time,
# so that a page's CSS and JavaScript are files of their own and no C++
# string keeps a copy of them. Run with cmake -P:
#   -DOUTPUT=file.cpp      the source to write
#   -DHEADER=name.h        the header that declares the functions
#   -DNAMESPACE=a::b       their namespace
#   -DNAMES=F,G            one function per file, returning its bytes as a
#   -DFILES=a.css,b.js     std::string_view, in the order of FILES
string(REPLACE "," ";" names "${NAMES}")
string(REPLACE "," ";" files "${FILES}")
list(LENGTH names count)
list(LENGTH files fileCount)
if(NOT count EQUAL fileCount)
    message(FATAL_ERROR "embed_files: ${count} names for ${fileCount} files")
endif()

set(text "// Made at build time by embed_files.cmake from the files named below; edit\n")
string(APPEND text "// those, not this.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    list(GET names ${i} name)
    list(GET files ${i} file)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR bytes "${digits} / 2")
    if(bytes EQUAL 0)
        message(FATAL_ERROR "embed_files: ${file} is empty")
    endif()
    # Sixteen bytes a line (CMake's expressions know no counted repeats).
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " hex "${hex}")
    get_filename_component(shown "${file}" NAME)
    string(APPEND text "\n// ${shown}, ${bytes} bytes.\n")
    string(APPEND text "std::string_view ${name}() {\n")
    string(APPEND text "    static constexpr unsigned char BYTES[] = {\n    ${hex}};\n")
    string(APPEND text "    return std::string_view(reinterpret_cast<const char*>(BYTES), ")
    string(APPEND text "sizeof BYTES);\n}\n")
endforeach()
string(APPEND text "\n}  // namespace ${NAMESPACE}\n")

# Written only when it changes, so that the sources depending on it are
# not rebuilt for nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
