# RNNoise comes from the pinned npm package in tools/rnnoise as a WebAssembly module; wasm2c turns
# it into C in the build tree and the result is compiled into parlino_rnnoise, which parlino_core
# links. Nothing generated is committed.
#
# Run as a script (cmake -P) it only checks that the module's one-letter exports still are the
# functions RnnoiseModule.c calls them as; the build runs that check before generating the C.

# Export letter -> function, as the module's name section and signatures show them
# (wasm-objdump -x dist/rnnoise.wasm). RnnoiseModule.c depends on exactly this mapping.
set(PARLINO_RNNOISE_EXPORTS
    "d=__wasm_call_ctors" "e=rnnoise_init" "f=rnnoise_create" "g=malloc" "h=rnnoise_destroy"
    "i=free" "j=rnnoise_process_frame")
set(PARLINO_RNNOISE_IMPORTS "a.a=emscripten_resize_heap" "a.b=emscripten_memcpy_big")

function(parlino_rnnoise_check_exports objdump wasm)
    execute_process(COMMAND ${objdump} -x ${wasm} OUTPUT_VARIABLE dump RESULT_VARIABLE rc
                    ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "RNNoise: wasm-objdump could not read ${wasm}: ${err}")
    endif()
    foreach(pair ${PARLINO_RNNOISE_EXPORTS})
        string(REPLACE "=" ";" parts ${pair})
        list(GET parts 0 letter)
        list(GET parts 1 name)
        if(NOT dump MATCHES "<${name}> -> \"${letter}\"")
            message(FATAL_ERROR "RNNoise: export \"${letter}\" of ${wasm} is no longer ${name}; "
                                "the package changed, update RnnoiseModule.c and this mapping")
        endif()
    endforeach()
    foreach(pair ${PARLINO_RNNOISE_IMPORTS})
        string(REPLACE "=" ";" parts ${pair})
        list(GET parts 0 field)
        list(GET parts 1 name)
        if(NOT dump MATCHES "<${name}> <- ${field}\n")
            message(FATAL_ERROR "RNNoise: import ${field} of ${wasm} is no longer ${name}; "
                                "the package changed, update RnnoiseModule.c and this mapping")
        endif()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    parlino_rnnoise_check_exports(${OBJDUMP} ${WASM})
    return()
endif()

set(PARLINO_RNNOISE_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/tools/rnnoise)
set(PARLINO_RNNOISE_MODULE_DIR ${PARLINO_RNNOISE_PACKAGE_DIR}/node_modules/@jitsi/rnnoise-wasm)
set(PARLINO_RNNOISE_WASM ${PARLINO_RNNOISE_MODULE_DIR}/dist/rnnoise.wasm)

file(READ ${PARLINO_RNNOISE_PACKAGE_DIR}/package.json _rnnoise_manifest)
string(JSON _rnnoise_pinned GET ${_rnnoise_manifest} dependencies @jitsi/rnnoise-wasm)
if(NOT EXISTS ${PARLINO_RNNOISE_WASM})
    message(FATAL_ERROR
        "RNNoise: ${PARLINO_RNNOISE_WASM} is missing. The build takes RNNoise from the npm package "
        "@jitsi/rnnoise-wasm ${_rnnoise_pinned}; install it with `make npm-deps` "
        "(or `npm ci` in tools/rnnoise) and configure again.")
endif()
file(READ ${PARLINO_RNNOISE_MODULE_DIR}/package.json _rnnoise_installed_manifest)
string(JSON _rnnoise_installed GET ${_rnnoise_installed_manifest} version)
if(NOT _rnnoise_installed STREQUAL _rnnoise_pinned)
    message(FATAL_ERROR
        "RNNoise: tools/rnnoise has @jitsi/rnnoise-wasm ${_rnnoise_installed} installed but "
        "${_rnnoise_pinned} is pinned; run `make npm-deps` and configure again.")
endif()

find_program(WASM2C_EXECUTABLE wasm2c)
find_program(WASM_OBJDUMP_EXECUTABLE wasm-objdump)
# The runtime is compiled from the source wabt ships rather than its prebuilt archive: that one
# traps through a process-wide SIGSEGV handler and reserves 8 GiB per module instance.
find_path(WASM_RT_INCLUDE_DIR wasm-rt.h)
find_path(WASM_RT_IMPL_DIR wasm-rt-impl.c PATHS /usr/share/wabt/wasm2c /usr/src/wasm2c)
if(NOT WASM2C_EXECUTABLE OR NOT WASM_OBJDUMP_EXECUTABLE OR NOT WASM_RT_INCLUDE_DIR
   OR NOT WASM_RT_IMPL_DIR)
    message(FATAL_ERROR "RNNoise: wasm2c, wasm-objdump, wasm-rt.h or wasm-rt-impl.c not found; "
                        "install Debian's wabt package (tools/install-deps.sh).")
endif()
parlino_rnnoise_check_exports(${WASM_OBJDUMP_EXECUTABLE} ${PARLINO_RNNOISE_WASM})

set(_rnnoise_gen ${CMAKE_BINARY_DIR}/generated/rnnoise)
add_custom_command(
    OUTPUT ${_rnnoise_gen}/rnnoise_wasm.c ${_rnnoise_gen}/rnnoise_wasm.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_rnnoise_gen}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${WASM_OBJDUMP_EXECUTABLE} -DWASM=${PARLINO_RNNOISE_WASM}
            -P ${CMAKE_CURRENT_LIST_FILE}
    COMMAND ${WASM2C_EXECUTABLE} --module-name=rnnoise ${PARLINO_RNNOISE_WASM}
            -o ${_rnnoise_gen}/rnnoise_wasm.c
    DEPENDS ${PARLINO_RNNOISE_WASM} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Translating the RNNoise WebAssembly module to C"
    VERBATIM)

set(_rnnoise_glue ${PROJECT_SOURCE_DIR}/src/voice/processing/rnnoise/RnnoiseModule.c
                  ${PROJECT_SOURCE_DIR}/src/voice/processing/rnnoise/RnnoiseModule.h)
add_library(parlino_rnnoise STATIC ${_rnnoise_gen}/rnnoise_wasm.c ${WASM_RT_IMPL_DIR}/wasm-rt-impl.c
                                   ${_rnnoise_glue})
set_target_properties(parlino_rnnoise PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(parlino_rnnoise PRIVATE ${_rnnoise_gen} ${WASM_RT_IMPL_DIR}
                                                   ${WASM_RT_INCLUDE_DIR})
# Explicit bounds checks instead of guard pages and a signal handler; the module code is optimised
# even in debug builds so that tests feed it seconds of audio quickly.
target_compile_definitions(parlino_rnnoise PRIVATE WASM_RT_MEMCHECK_SIGNAL_HANDLER=0)
target_compile_options(parlino_rnnoise PRIVATE -O2)
set_source_files_properties(${_rnnoise_gen}/rnnoise_wasm.c ${WASM_RT_IMPL_DIR}/wasm-rt-impl.c
                            PROPERTIES COMPILE_OPTIONS -w)
set_source_files_properties(${_rnnoise_glue} PROPERTIES COMPILE_OPTIONS
                            "-Wall;-Wextra;-Wpedantic;-Wshadow")
find_package(Threads REQUIRED)
target_link_libraries(parlino_rnnoise PRIVATE Threads::Threads m)
