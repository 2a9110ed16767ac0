# Compresses each asset with brotli at build time and compiles the results into the target's
# resources under :/parlino-assets/<path>.br; AssetStore decompresses them when served.
find_program(BROTLI_EXECUTABLE brotli REQUIRED)

function(parlino_add_compressed_assets target)
    cmake_parse_arguments(ARG "" "BASE" "FILES" ${ARGN})
    set(outputs)
    set(aliases)
    foreach(file ${ARG_FILES})
        set(out ${CMAKE_CURRENT_BINARY_DIR}/compressed-assets/${file}.br)
        get_filename_component(dir ${out} DIRECTORY)
        add_custom_command(
            OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${BROTLI_EXECUTABLE} --best --force --output=${out} ${ARG_BASE}/${file}
            DEPENDS ${ARG_BASE}/${file}
            COMMENT "Compressing asset ${file}"
            VERBATIM)
        set_source_files_properties(${out} PROPERTIES QT_RESOURCE_ALIAS ${file}.br)
        list(APPEND outputs ${out})
    endforeach()
    qt_add_resources(${target} parlino_assets
        PREFIX /parlino-assets
        FILES ${outputs}
        OPTIONS -no-compress)
endfunction()
