# Installs the desktop entry ENTRY (a template of data/desktop/) for the installed program PROGRAM (a
# full path): every Exec line runs that path with the template's arguments, TryExec names it. Run from
# install(CODE), so CMAKE_INSTALL_PREFIX and DESTDIR are those of the install being made.
file(STRINGS ${ENTRY} lines ENCODING UTF-8)
set(text "")
foreach(line IN LISTS lines)
    if(line MATCHES "^Exec=[^ ]*(.*)$")
        set(line "Exec=${PROGRAM}${CMAKE_MATCH_1}")
    elseif(line MATCHES "^TryExec=")
        set(line "TryExec=${PROGRAM}")
    endif()
    string(APPEND text "${line}\n")
endforeach()
get_filename_component(name ${ENTRY} NAME)
set(target "$ENV{DESTDIR}${TARGET_FOLDER}/${name}")
message(STATUS "Installing: ${target}")
file(WRITE ${target} "${text}")
