# Link options of a prebuilt binary: it carries its C++ runtime instead of
# asking the machine for one at least as new as the build's, keeps only the
# sections it uses, exports only the module entry, and is stripped.
if(MSVC)
  set_property(TARGET asn1_native asn1_core asn1_bridge PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded")
  target_link_options(asn1_native PRIVATE /OPT:REF /OPT:ICF)
  return()
endif()
foreach(target asn1_core asn1_bridge asn1_native)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
endforeach()
if(APPLE)
  # libc++ is part of macOS; the deployment target (CMAKE_OSX_DEPLOYMENT_TARGET)
  # sets the oldest release that loads the binary.
  target_link_options(asn1_native PRIVATE -Wl,-dead_strip -Wl,-x -Wl,-exported_symbol,_napi_register_module_v1)
elseif(MINGW)
  # Static everything: the DLL then needs only KERNEL32, msvcrt and the host;
  # no link time stamp, so that the same sources give the same bytes.
  target_link_options(asn1_native PRIVATE -s -Wl,--gc-sections -static -static-libgcc -static-libstdc++
                      -Wl,--no-insert-timestamp)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # libgcc stays shared: its static unwinder would need glibc 2.35
  # (_dl_find_object), while libgcc_s.so.1 is on every glibc system. The
  # version script keeps the C++ runtime's inline symbols out of the exports.
  target_sources(asn1_native PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/glibc_floor.cpp)
  target_link_options(asn1_native PRIVATE -s -Wl,--gc-sections -static-libstdc++ -Wl,--wrap=pthread_once
                      -Wl,--wrap=__pthread_key_create -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports.map
                      -Wl,--exclude-libs,ALL -Wl,-z,relro,-z,now -Wl,--as-needed)
endif()
