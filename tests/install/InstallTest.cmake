# Installs the build into PREFIX, checks what lands there, and starts the installed Orvisto2 on the
# offscreen platform with the file association on: it must find its data beside its bin/ folder and
# register the base file type in its own XDG folders.
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder to use> -P InstallTest.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected
    bin/Orvisto2
    share/orvisto2/languages/russian.lng share/orvisto2/languages/english.lng
    share/orvisto2/skins/default.bmp share/orvisto2/help/en/index.html share/orvisto2/help/ru/main.html
    share/orvisto2/desktop/orvisto2.desktop
    share/applications/orvisto2.desktop share/mime/packages/orvisto2.xml
    share/icons/hicolor/scalable/apps/orvisto2.svg)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/orvisto2.png)
endforeach()
list(APPEND expected share/metainfo/org.example.orvisto.Orvisto2.metainfo.xml share/man/man1/Orvisto2.1.gz
     share/doc/orvisto/copyright)
foreach(program Tabulor Lexara)
    if(EXISTS ${BUILD}/bin/${program})
        string(TOLOWER ${program} entry)
        list(APPEND expected bin/${program} share/man/man1/${program}.1.gz share/applications/${entry}.desktop
             share/icons/hicolor/48x48/apps/${entry}.png share/icons/hicolor/scalable/apps/${entry}.svg)
    endif()
endforeach()
if(EXISTS ${BUILD}/bin/orvisto)
    list(APPEND expected bin/orvisto share/man/man1/orvisto.1.gz share/bash-completion/completions/orvisto)
endif()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

file(READ ${PREFIX}/share/applications/orvisto2.desktop entry)
if(NOT entry MATCHES "\nExec=${PREFIX}/bin/Orvisto2 %f\n" OR NOT entry MATCHES "\nExec=${PREFIX}/bin/Orvisto2 --new\n"
   OR NOT entry MATCHES "\nExec=${PREFIX}/bin/Orvisto2 --demo\n")
    message(FATAL_ERROR "the installed entry and its actions do not run the installed program:\n${entry}")
endif()
if(EXISTS ${PREFIX}/share/orvisto2/appstream)
    message(FATAL_ERROR "the AppStream sources went into the program folder")
endif()
find_program(validate desktop-file-validate)
if(validate)
    file(GLOB entries ${PREFIX}/share/applications/*.desktop)
    execute_process(COMMAND ${validate} ${entries}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate: ${out}")
    endif()
endif()

# The installed command-line program finds its languages beside its bin/ folder: it answers in the
# language asked for, and reads the installed demo base.
if(EXISTS ${PREFIX}/bin/orvisto AND NOT THREAD_SANITIZER)
    execute_process(COMMAND ${PREFIX}/bin/orvisto --settings ${PREFIX}/none.ini --lang english
                            info ${PREFIX}/share/orvisto2/examples/demo.ovb
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out MATCHES "\nRecords: [0-9]+\n")
        message(FATAL_ERROR "the installed orvisto ended with ${result}: ${out}${err}")
    endif()
    find_program(man_program man)
    if(man_program)
        execute_process(COMMAND ${man_program} -l --warnings -E UTF-8 ${PREFIX}/share/man/man1/orvisto.1.gz
                        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
        if(NOT result EQUAL 0 OR warnings MATCHES "warning")
            message(FATAL_ERROR "the manual page has faults: ${warnings}")
        endif()
    endif()
endif()

# The installed program, started with the association on, in folders of its own. It runs until the
# timeout ends it (status 124); anything else means it did not start or died. The thread
# sanitizer's runtime cannot follow the association's start of the desktop's update programs, so
# under it the installed files are all that is checked.
if(THREAD_SANITIZER)
    return()
endif()
set(home ${PREFIX}/home)
file(MAKE_DIRECTORY ${home}/data ${home}/config)
file(WRITE ${PREFIX}/share/orvisto2/Orvisto2.ini "[Base]\nAssociateFiles=1\n[Confirmations]\nExiting=0\n")
set(env ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${home} XDG_DATA_HOME=${home}/data
        XDG_CONFIG_HOME=${home}/config XDG_DATA_DIRS=${home}/data:/usr/share XDG_CURRENT_DESKTOP=)
execute_process(COMMAND timeout 4 ${env} ${PREFIX}/bin/Orvisto2 RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 124)
    message(FATAL_ERROR "the installed Orvisto2 ended with ${result}: ${out}")
endif()
if(NOT EXISTS ${home}/data/applications/orvisto2.desktop OR NOT EXISTS ${home}/data/mime/packages/orvisto2.xml)
    message(FATAL_ERROR "the installed Orvisto2 registered no file type in ${home}/data")
endif()
file(READ ${home}/data/applications/orvisto2.desktop entry)
if(NOT entry MATCHES "\nExec=${PREFIX}/bin/Orvisto2 %f\n")
    message(FATAL_ERROR "the registered entry does not run the installed program:\n${entry}")
endif()
find_program(xdg_mime xdg-mime)
if(xdg_mime)
    execute_process(COMMAND ${env} ${xdg_mime} query default application/x-orvisto-base
                    OUTPUT_VARIABLE default OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT default STREQUAL "orvisto2.desktop")
        message(FATAL_ERROR "xdg-mime names \"${default}\" as the default program for bases")
    endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
