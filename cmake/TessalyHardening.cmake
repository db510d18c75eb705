# Every program is built hardened the way Debian builds its own packages (dpkg-buildflags with
# hardening=+all on amd64): a stack protector on functions with arrays or taken addresses,
# glibc's checked variants of the string, memory and formatted-output calls
# (_FORTIFY_SOURCE=2), relocations made read-only after start-up with every symbol bound at
# once (full RELRO), and position-independent executables. scripts/check-package runs
# hardening-check on everything the package holds.
#
# Fortification acts only on optimised code. Debug builds (the dev preset, which CI also packs)
# are therefore made at -Og, the level meant for debugging, so that the code CI tests and packs
# is fortified too. The sanitizer presets leave fortification out: the checked variants do
# their copies inside glibc, out of the sanitizers' sight.
#
# Only for ELF systems; the MinGW cross build of the platform layer is packaged nowhere.
option(TESSALY_HARDEN "Build with the stack protector, _FORTIFY_SOURCE=2, full RELRO and PIE" ON)
if(NOT TESSALY_HARDEN OR WIN32)
  return()
endif()

add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro,-z,now)
# Qt is built with -reduce-relocations, so everything that uses it is compiled -fPIC (which Qt
# asks for itself); executables are linked with -pie alone. Asking CMake for PIE instead puts
# -fPIE on the link line, where link-time optimisation takes it for its own code generation:
# copy relocations of Qt's meta-objects then break its signals, and a release build's
# QGuiApplication crashes in its constructor.
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)

if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT CMAKE_CXX_FLAGS_DEBUG MATCHES "-O")
    string(APPEND CMAKE_CXX_FLAGS_DEBUG " -Og")
  endif()
  # A compiler that fortifies by itself (at another level) is told the level meant here.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
