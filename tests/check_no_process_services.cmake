# The motion library is a library, not a program: it neither handles signals
# nor writes to the standard streams, and holds none of the tool's process
# services. Checks that LIBRARY imports none of the calls and objects that
# do either (its dynamic symbols), and that its symbol table, where the build
# keeps one, names none of the tool's services.
set(FORBIDDEN_IMPORTS
    # signals
    sigaction signal raise kill pthread_sigmask sigprocmask sigemptyset sigaddset
    # the standard streams and the terminal
    stdin stdout stderr fputs fputc putc putchar puts printf fprintf vprintf vfprintf perror
    fwrite fflush isatty dup2)
set(FORBIDDEN_SERVICES GuardStandardStreams TakeInterrupts InterruptRemoved StandardInputCopy
    StandardStreamClosedAtStart PrintLine WriteStandardOutputBytes)

execute_process(COMMAND nm -D --undefined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
    # "sigaction@GLIBC_2.2.5 U" or "sigaction U"
    if(line MATCHES "^([^ @]+)(@[^ ]*)? [A-Za-z]")
        list(FIND FORBIDDEN_IMPORTS "${CMAKE_MATCH_1}" at)
        if(at GREATER -1)
            list(APPEND found ${CMAKE_MATCH_1})
        endif()
    endif()
endforeach()

execute_process(COMMAND nm -C ${LIBRARY} OUTPUT_VARIABLE table ERROR_VARIABLE ignored
                RESULT_VARIABLE status)
if(status EQUAL 0)
    foreach(service IN LISTS FORBIDDEN_SERVICES)
        if(table MATCHES "[^A-Za-z0-9_]${service}[^A-Za-z0-9_]")
            list(APPEND found ${service})
        endif()
    endforeach()
endif()

if(found)
    message(FATAL_ERROR "${LIBRARY} carries process services: ${found}")
endif()
message(STATUS "${LIBRARY}: no signal, standard-stream or process-service symbols")
