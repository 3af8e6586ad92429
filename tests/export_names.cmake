# The names a library must export, from EXPECTED: one a line, or, in a .def
# file, those listed after EXPORTS. Included by the export checks; sets
# `expected`, sorted.
if(EXPECTED MATCHES "\\.def$")
    file(STRINGS ${EXPECTED} def_lines)
    set(expected "")
    set(in_exports FALSE)
    foreach(line IN LISTS def_lines)
        if(line MATCHES "^EXPORTS")
            set(in_exports TRUE)
        elseif(in_exports AND line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_@]*)")
            list(APPEND expected ${CMAKE_MATCH_1})
        endif()
    endforeach()
else()
    file(STRINGS ${EXPECTED} expected)
endif()
list(SORT expected)
