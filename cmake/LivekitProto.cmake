# The LiveKit signalling messages: our own .proto subset in src/voice/livekit/proto, generated
# with protoc into the build tree and compiled into parlino_livekit_proto. Nothing generated is
# committed.

find_program(PROTOC_EXECUTABLE protoc)
find_package(PkgConfig REQUIRED)
# The full runtime, not -lite: libwebrtc links it already and one copy of protobuf per process
# is the safe number.
pkg_check_modules(PROTOBUF QUIET IMPORTED_TARGET protobuf)
if(NOT PROTOC_EXECUTABLE OR NOT PROTOBUF_FOUND)
    message(FATAL_ERROR "LiveKit signalling: protoc or protobuf not found; install Debian's "
                        "protobuf-compiler and libprotobuf-dev (tools/install-deps.sh).")
endif()

set(_proto_dir ${PROJECT_SOURCE_DIR}/src/voice/livekit/proto)
set(_proto_gen ${CMAKE_BINARY_DIR}/generated/livekit)
set(_proto_outputs)
foreach(name models signal)
    list(APPEND _proto_outputs ${_proto_gen}/${name}.pb.cc ${_proto_gen}/${name}.pb.h)
endforeach()
add_custom_command(
    OUTPUT ${_proto_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_proto_gen}
    COMMAND ${PROTOC_EXECUTABLE} --proto_path=${_proto_dir} --cpp_out=${_proto_gen}
            ${_proto_dir}/models.proto ${_proto_dir}/signal.proto
    DEPENDS ${_proto_dir}/models.proto ${_proto_dir}/signal.proto
    COMMENT "Generating the LiveKit signalling messages"
    VERBATIM)

add_library(parlino_livekit_proto STATIC ${_proto_outputs})
set_target_properties(parlino_livekit_proto PROPERTIES POSITION_INDEPENDENT_CODE ON)
set_target_properties(parlino_livekit_proto PROPERTIES AUTOMOC OFF)
target_include_directories(parlino_livekit_proto SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/generated)
target_compile_options(parlino_livekit_proto PRIVATE -w)
target_link_libraries(parlino_livekit_proto PUBLIC PkgConfig::PROTOBUF)
