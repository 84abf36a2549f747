# A MinGW build resolves the Node-API functions in the host executable through
# an import library made from node-api-headers' export list. Imports are
# delay-loaded and bound to the process's own executable by a notify hook, so
# that the addon also loads under a host that is not named node.exe.
if(NOT NODE_API_DEF)
  message(FATAL_ERROR "A MinGW build needs NODE_API_DEF, the path of node-api-headers' def/node_api.def")
endif()
find_program(ASN1_NATIVE_DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool dlltool REQUIRED)
set(node_api_lib ${CMAKE_CURRENT_BINARY_DIR}/node_api_delay.a)
add_custom_command(OUTPUT ${node_api_lib}
                   COMMAND ${ASN1_NATIVE_DLLTOOL} --input-def ${NODE_API_DEF} --dllname node.exe
                           --output-delaylib ${node_api_lib}
                   DEPENDS ${NODE_API_DEF} VERBATIM)
add_custom_target(node_api_import DEPENDS ${node_api_lib})
add_dependencies(asn1_native node_api_import)
target_sources(asn1_native PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/win32_host_module.cpp)
target_link_libraries(asn1_native PRIVATE ${node_api_lib} delayimp)
