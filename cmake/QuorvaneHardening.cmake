# Debian's hardening flags (what `dpkg-buildflags` gives with hardening=+all), so that every
# build of the program has them, not only one made by Debian's tools: the program is a network
# server, and installed it holds the capability to bind port 80.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Control-flow protection (CET) exists on x86 alone.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    check_cxx_compiler_flag(-fcf-protection QUORVANE_HAS_CF_PROTECTION)
    if(QUORVANE_HAS_CF_PROTECTION)
        add_compile_options(-fcf-protection)
    endif()
endif()
# The checked string and memory functions need optimisation, so the Debug build goes without
# them; the sanitizers check those calls themselves and would miss the checked variants.
if(NOT QUORVANE_SANITIZE)
    add_compile_options(
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
# Relocations read-only and every symbol bound at start, before the program takes any input.
add_link_options(LINKER:-z,relro LINKER:-z,now)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

# Reproducible: no path of the source or build folder in the program (__FILE__, debug
# information, and with it the build ID), so that another folder gives the same bytes. The build
# folder is named last, since GCC takes the last map that fits and it may lie in the source.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
