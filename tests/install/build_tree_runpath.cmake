# The build tree's programs and libraries search for libraries only where
# the build put them: no entry of a runtime search path is empty, since an
# empty entry is the folder the program is run in, where any file of the
# right name would be loaded in place of the build's.
#   cmake -DFILES=A;B;... -P build_tree_runpath.cmake
foreach(file IN LISTS FILES)
    # READ_ELF leaves a variable as it was when the file has no such entry.
    unset(runpath)
    unset(rpath)
    file(READ_ELF "${file}" RUNPATH runpath RPATH rpath)
    foreach(path IN ITEMS "${runpath}" "${rpath}")
        # READ_ELF gives the entries as a list; a leading, doubled or
        # trailing separator begins or ends an empty one.
        string(REPLACE ":" ";" path "${path}")
        if(path MATCHES "^;|;;|;$")
            message(FATAL_ERROR "${file}: the search path '${path}' has an empty entry, which "
                                "is the current folder")
        endif()
    endforeach()
    message(STATUS "${file}: '${runpath}${rpath}'")
endforeach()
