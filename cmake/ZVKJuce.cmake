# JUCE is compiled once, into one static library that the program, the tools and the tests
# share. Its module sources compile with JUCE's own configuration, without -Werror.
add_library (zvk_juce STATIC)
target_link_libraries (zvk_juce
    PRIVATE juce::juce_gui_extra
    PUBLIC  juce::juce_recommended_config_flags
            juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions (zvk_juce
    PUBLIC
        JUCE_WEB_BROWSER=1
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_ALLOW_STATIC_NULL_VARIABLES=0
        JUCE_APPLICATION_NAME_STRING="ZVK Remote"
        JUCE_APPLICATION_VERSION_STRING="0.0.1"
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

# One file of Debian's JUCE is compiled with a patch of ours: the Linux web browser's thread
# waited for its child process by polling with a zero timeout and kept a core busy for as long
# as a browser editor was open (cmake/patches/juce-webbrowser-idle.patch says what changes).
# The module juce_gui_extra is copied into the build tree, the patch is applied to the copy,
# and the copy is what gets compiled. Configuring stops here if the patch no longer applies.
set (zvk_juce_patch "${CMAKE_SOURCE_DIR}/cmake/patches/juce-webbrowser-idle.patch")
set (zvk_juce_patched_file "native/juce_linux_X11_WebBrowserComponent.cpp")
set (zvk_gui_extra_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_gui_extra")
set (zvk_gui_extra_stamp "${CMAKE_BINARY_DIR}/juce-patched/stamp")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
              "${zvk_juce_patch}" "${JUCE_MODULES_DIR}/juce_gui_extra/${zvk_juce_patched_file}")

file (SHA256 "${zvk_juce_patch}" zvk_patch_hash)
file (SHA256 "${JUCE_MODULES_DIR}/juce_gui_extra/${zvk_juce_patched_file}" zvk_original_hash)
set (zvk_stamp_text "${zvk_patch_hash} ${zvk_original_hash}")
set (zvk_stamp_found "")

if (EXISTS "${zvk_gui_extra_stamp}")
    file (READ "${zvk_gui_extra_stamp}" zvk_stamp_found)
endif()

# Copied afresh only when the patch or the original changed, so that a reconfigure does not
# make the whole module compile again.
if (NOT zvk_stamp_found STREQUAL zvk_stamp_text OR NOT EXISTS "${zvk_gui_extra_copy}/${zvk_juce_patched_file}")
    find_program (ZVK_PATCH_PROGRAM patch)

    if (NOT ZVK_PATCH_PROGRAM)
        message (FATAL_ERROR "The program 'patch' is needed to build the embedded browser (apt install patch)")
    endif()

    file (REMOVE_RECURSE "${zvk_gui_extra_copy}" "${zvk_gui_extra_stamp}")
    file (COPY "${JUCE_MODULES_DIR}/juce_gui_extra" DESTINATION "${CMAKE_BINARY_DIR}/juce-patched")
    execute_process (
        COMMAND "${ZVK_PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch -p1
                -d "${zvk_gui_extra_copy}" -i "${zvk_juce_patch}"
        RESULT_VARIABLE zvk_patch_result
        OUTPUT_VARIABLE zvk_patch_output
        ERROR_VARIABLE zvk_patch_output)

    if (NOT zvk_patch_result EQUAL 0)
        message (FATAL_ERROR "cmake/patches/juce-webbrowser-idle.patch no longer applies to "
                             "${JUCE_MODULES_DIR}/juce_gui_extra/${zvk_juce_patched_file}; "
                             "JUCE has changed and the patch must be made again:\n${zvk_patch_output}")
    endif()

    file (WRITE "${zvk_gui_extra_stamp}" "${zvk_stamp_text}")
endif()

set_property (TARGET juce_gui_extra PROPERTY INTERFACE_SOURCES "${zvk_gui_extra_copy}/juce_gui_extra.cpp")
