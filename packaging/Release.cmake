# What the installed programs share with the package: the one version number (the
# project's), the manual pages made from it, and the hardening Debian expects of
# binaries it ships. Included by the top CMakeLists after every target exists.
include(GNUInstallDirs)

if(TARGET vqm_cli)
  target_compile_definitions(vqm_cli PRIVATE VQM_VERSION="${PROJECT_VERSION}")
endif()
# The desktop entry's name, which the windows name as theirs (taskbars, Wayland app id).
if(TARGET vqm_gui)
  target_compile_definitions(vqm_gui PUBLIC VQM_APP_ID="${VQM_APP_ID}")
endif()

# Fortified libc calls (needs optimisation), stack protector, full RELRO with immediate
# binding. Sanitizer and fuzzing builds bring their own instrumentation.
if(NOT VQM_SANITIZE AND NOT VQM_BUILD_FUZZ)
  foreach(target vqm_core vqm_cli vqm_gui vqm7740ctl vqm7740gui)
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE
        -fstack-protector-strong
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
    endif()
  endforeach()
  foreach(target vqm7740ctl vqm7740gui)
    if(TARGET ${target})
      target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    endif()
  endforeach()
endif()

# vqm_man_page(SOURCE): installs a manual page with the project's version in its title
# line (the fourth field of .TH, "name VERSION"), compressed as Debian ships them.
find_program(VQM_GZIP gzip REQUIRED)
add_custom_target(man_pages ALL)
function(vqm_man_page source)
  get_filename_component(name ${source} NAME)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REGEX REPLACE "^(\\.TH [^\n]*\"[^\"\n]*\" \")([a-z0-9]+)[^\"\n]*\""
                       "\\1\\2 ${PROJECT_VERSION}\"" text "${text}")
  set(page ${CMAKE_BINARY_DIR}/man/${name})
  file(CONFIGURE OUTPUT ${page} CONTENT "${text}" @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${VQM_GZIP} -9 -n -c ${page} > ${page}.gz
                     DEPENDS ${page}
                     COMMENT "Compressing the manual page ${name}")
  string(MAKE_C_IDENTIFIER "man_${name}" target)
  add_custom_target(${target} DEPENDS ${page}.gz)
  add_dependencies(man_pages ${target})
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

if(TARGET vqm7740ctl)
  vqm_man_page(${PROJECT_SOURCE_DIR}/docs/vqm7740ctl.1)
endif()
if(TARGET vqm7740gui AND TARGET docs)
  vqm_man_page(${PROJECT_SOURCE_DIR}/packaging/vqm7740.1)
endif()
