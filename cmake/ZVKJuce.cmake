# JUCE is compiled once, into two static libraries that the program, the tools and the tests
# share: zvk_juce_core with the modules that need no display (core, events, data structures),
# which is all the registry, comms and update code links, and zvk_juce with the GUI modules on
# top of it. Their module sources compile with JUCE's own configuration, without -Werror.
set (zvk_juce_definitions
    JUCE_WEB_BROWSER=1
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_ALLOW_STATIC_NULL_VARIABLES=0
    JUCE_APPLICATION_NAME_STRING="ZVK Remote"
    JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

# Each module's sources compile in one of the two libraries only, so that no JUCE symbol is
# defined twice in a program that links both.
foreach (module juce_core juce_events juce_data_structures)
    get_target_property (module_sources ${module} INTERFACE_SOURCES)
    set (sources_of_core_library "")

    foreach (source IN LISTS module_sources)
        list (APPEND sources_of_core_library "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,zvk_juce_core>:${source}>")
    endforeach()

    set_property (TARGET ${module} PROPERTY INTERFACE_SOURCES "${sources_of_core_library}")
endforeach()

add_library (zvk_juce_core STATIC)
target_link_libraries (zvk_juce_core
    PRIVATE juce::juce_data_structures
    PUBLIC  juce::juce_recommended_config_flags)
target_compile_definitions (zvk_juce_core
    PUBLIC ${zvk_juce_definitions}
    INTERFACE $<TARGET_PROPERTY:zvk_juce_core,COMPILE_DEFINITIONS>)
target_include_directories (zvk_juce_core INTERFACE $<TARGET_PROPERTY:zvk_juce_core,INCLUDE_DIRECTORIES>)
target_compile_options (zvk_juce_core PRIVATE -w)

# The events module is compiled without the GUI modules, so JUCE's own main does not start its
# web browser's child process: the program's main does (src/app/Main.cpp).
add_library (zvk_juce STATIC)
target_link_libraries (zvk_juce
    PRIVATE juce::juce_gui_extra
    PUBLIC  zvk_juce_core
            juce::juce_recommended_config_flags
            juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions (zvk_juce
    PUBLIC ${zvk_juce_definitions}
    INTERFACE $<TARGET_PROPERTY:zvk_juce,COMPILE_DEFINITIONS>)
target_include_directories (zvk_juce INTERFACE $<TARGET_PROPERTY:zvk_juce,INCLUDE_DIRECTORIES>)
target_compile_options (zvk_juce PRIVATE -w)

# The sanitizer builds leave JUCE as it is in the plain build (see the top-level list), with one
# exception: threads start, wait for each other and hand messages over inside these modules, and
# ThreadSanitizer reports every such hand-over as a race unless it sees that code.
if (ZVK_TSAN)
    set_source_files_properties (
        ${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
        ${JUCE_MODULES_DIR}/juce_events/juce_events.cpp
        ${JUCE_MODULES_DIR}/juce_data_structures/juce_data_structures.cpp
        PROPERTIES COMPILE_OPTIONS "-fsanitize=thread;-fno-omit-frame-pointer")
endif()

# A few files of Debian's JUCE are compiled with patches of ours, each documented at the top of
# its file in cmake/patches:
# - juce-webbrowser.patch: the Linux web browser's thread waited for its child process by
#   polling with a zero timeout and kept a core busy for as long as a browser editor was open,
#   its child let WebKit's own error page race with the page the program shows for a failed
#   load, its forked child allocated before exec, which could hang it (and the window
#   waiting for it) on a lock another thread held at the fork, and closing a browser whose
#   child had to be ended by a signal never returned;
# - juce-vblank-idle.patch: every window's repaint timer ran at the display's refresh rate for as
#   long as the window existed, even with nothing to draw;
# - juce-x11-queued-events.patch: X events that Xlib had read while waiting for a reply waited
#   for the next input, so a window uncovered by a closing dialog was not drawn again until the
#   mouse moved.
# The module is copied into the build tree, its patches are applied to the copy in the order
# given, and the copy is what gets compiled. Only the module's .cpp files are patched, never a header: the program's own
# code still includes the headers from the original folder. Configuring stops here if a patch no
# longer applies.
function (zvk_patch_juce_module module)
    set (copy "${CMAKE_BINARY_DIR}/juce-patched/${module}")
    set (stamp "${CMAKE_BINARY_DIR}/juce-patched/${module}.stamp")
    set (patches "")
    set (patched_files "")
    set (stamp_text "")

    foreach (patch_name IN LISTS ARGN)
        set (patch "${CMAKE_SOURCE_DIR}/cmake/patches/${patch_name}")
        list (APPEND patches "${patch}")

        # The files the patch changes, read from its "+++ b/..." lines.
        file (STRINGS "${patch}" patched_lines REGEX "^\\+\\+\\+ b/")
        file (SHA256 "${patch}" patch_hash)
        string (APPEND stamp_text "${patch_hash}")
        set (files_of_patch "")

        foreach (line IN LISTS patched_lines)
            string (REGEX REPLACE "^\\+\\+\\+ b/([^\t\r]*).*$" "\\1" patched_file "${line}")
            list (APPEND files_of_patch "${patched_file}")
            set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${module}/${patched_file}")
            file (SHA256 "${JUCE_MODULES_DIR}/${module}/${patched_file}" original_hash)
            string (APPEND stamp_text " ${original_hash}")
        endforeach()

        if (NOT files_of_patch)
            message (FATAL_ERROR "cmake/patches/${patch_name} names no file to patch")
        endif()

        list (APPEND patched_files ${files_of_patch})
        set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")
    endforeach()

    set (stamp_found "")

    if (EXISTS "${stamp}")
        file (READ "${stamp}" stamp_found)
    endif()

    set (copy_complete TRUE)

    foreach (patched_file IN LISTS patched_files)
        if (NOT EXISTS "${copy}/${patched_file}")
            set (copy_complete FALSE)
        endif()
    endforeach()

    # Copied afresh only when the patch or an original changed, so that a reconfigure does not
    # make the whole module compile again.
    if (NOT stamp_found STREQUAL stamp_text OR NOT copy_complete)
        find_program (ZVK_PATCH_PROGRAM patch)

        if (NOT ZVK_PATCH_PROGRAM)
            message (FATAL_ERROR "The program 'patch' is needed to build JUCE with our fixes (apt install patch)")
        endif()

        file (REMOVE_RECURSE "${copy}" "${stamp}")
        file (COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${CMAKE_BINARY_DIR}/juce-patched")

        foreach (patch IN LISTS patches)
            execute_process (
                COMMAND "${ZVK_PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch -p1
                        -d "${copy}" -i "${patch}"
                RESULT_VARIABLE patch_result
                OUTPUT_VARIABLE patch_output
                ERROR_VARIABLE patch_output)

            if (NOT patch_result EQUAL 0)
                message (FATAL_ERROR "${patch} no longer applies to "
                                     "${JUCE_MODULES_DIR}/${module}; "
                                     "JUCE has changed and the patch must be made again:\n${patch_output}")
            endif()
        endforeach()

        file (WRITE "${stamp}" "${stamp_text}")
    endif()

    set_property (TARGET ${module} PROPERTY INTERFACE_SOURCES "${copy}/${module}.cpp")
endfunction()

# Off only to measure what the patches save (bench/idle_editors_cpu.sh against a program built
# without them); the tests of the patched behaviour fail in such a build.
option (ZVK_PATCH_JUCE "Compile Debian's JUCE with the fixes in cmake/patches" ON)

if (ZVK_PATCH_JUCE)
    zvk_patch_juce_module (juce_gui_basics juce-vblank-idle.patch juce-x11-queued-events.patch)
    zvk_patch_juce_module (juce_gui_extra juce-webbrowser.patch)
endif()
