# Compiler and linker flags of a hardened, reproducible build.
#
# Linux: the flags Debian builds its packages with (dpkg-buildflags with
# every hardening feature), less the optimisation and debug flags the build
# type sets. Inside debian/rules dh passes the same flags itself, and the
# sanitizer build wants none of them (_FORTIFY_SOURCE hides calls from
# AddressSanitizer), so both turn them off.
#
# Windows: the stack protector (mingw's libssp, linked statically with the
# rest), no time stamp in the PE header, and the source folder's path kept
# out of the program. ASLR and DEP are the linker's defaults.
if(VORELDA_PLATFORM STREQUAL "linux")
  option(VORELDA_DEB_BUILDFLAGS "Compile and link with Debian's hardening flags" ON)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(VORELDA_DEB_BUILDFLAGS AND DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flags})
      else()
        add_compile_options(${flags})
      endif()
    endforeach()
  endif()
else()
  add_compile_options(-fstack-protector-strong -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
  add_link_options(-fstack-protector-strong -Wl,--no-insert-timestamp)
endif()
