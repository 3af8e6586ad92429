# Each shared library against its Debian symbols file: dpkg-gensymbols reads
# the library's exports and, at check level 4, fails on any export the file
# lacks and on any it lists that the library no longer has.
#
#   cmake -DDPKG_GENSYMBOLS=... -DVERSION=... -DWORK_DIR=...
#         "-DLIBRARIES=PACKAGE|LIBRARY|SYMBOLS;..." -P symbols_test.cmake
cmake_minimum_required(VERSION 3.25)

foreach(entry IN LISTS LIBRARIES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 package)
    list(GET entry 1 library)
    list(GET entry 2 symbols)
    # dpkg-gensymbols works in a package's source folder.
    file(REMOVE_RECURSE ${WORK_DIR})
    file(MAKE_DIRECTORY ${WORK_DIR}/debian)
    file(WRITE ${WORK_DIR}/debian/control "")
    execute_process(COMMAND ${DPKG_GENSYMBOLS} -p${package} -v${VERSION} -e${library}
                            -I${symbols} -O${WORK_DIR}/found.symbols -c4
                    WORKING_DIRECTORY ${WORK_DIR}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${symbols} does not list ${library}'s exports as they are:\n${out}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
