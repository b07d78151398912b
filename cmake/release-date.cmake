# The release's time, VORELDA_SOURCE_DATE_EPOCH: the date of the last
# changelog entry, unless the environment sets SOURCE_DATE_EPOCH. Every
# package carries it in place of the time it was built.
set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VORELDA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  file(STRINGS ${changelog} signature REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" release_date "${signature}")
  execute_process(COMMAND date -u -d "${release_date}" +%s
                  OUTPUT_VARIABLE VORELDA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
