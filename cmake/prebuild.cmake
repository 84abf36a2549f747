# Link options of a prebuilt binary: it carries its C++ runtime instead of
# asking the machine for one at least as new as the build's, keeps only the
# sections it uses, exports only the module entry, and is stripped.
if(MSVC)
  set_property(TARGET asn1_native asn1_core PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded")
  target_link_options(asn1_native PRIVATE /OPT:REF /OPT:ICF)
  return()
endif()
target_compile_options(asn1_core PRIVATE -ffunction-sections -fdata-sections)
target_compile_options(asn1_native PRIVATE -ffunction-sections -fdata-sections)
target_link_options(asn1_native PRIVATE -s -Wl,--gc-sections)
if(MINGW)
  # Static everything: the DLL then needs only KERNEL32, msvcrt and the host.
  target_link_options(asn1_native PRIVATE -static)
else()
  target_link_options(asn1_native PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL -Wl,-z,relro,-z,now
                      -Wl,--as-needed)
endif()
