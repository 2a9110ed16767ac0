# Release builds keep their debug info in a file of its own beside each shipped binary (found
# through the debug link), so what is installed and mapped stays small.
function(parlino_split_debug_info target)
    if(NOT CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
        return()
    endif()
    find_program(PARLINO_OBJCOPY NAMES objcopy REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${PARLINO_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}>
                $<TARGET_FILE:${target}>.debug
        COMMAND ${PARLINO_OBJCOPY} --strip-debug --strip-unneeded
                --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()
