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
