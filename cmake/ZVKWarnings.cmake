# Warning flags for the project's own translation units. JUCE's module sources are compiled
# in their own library (see ZVKJuce.cmake) and keep their own flags.
function (zvk_project_warnings target)
    target_compile_options (${target} PRIVATE
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wsuggest-override
        $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)   # GCC 12 false positive in juce::ListenerList (fixed upstream in 7.0.6)
    if (ZVK_SANITIZE)
        # GCC 12's flow analysis gives false maybe-uninitialized warnings inside libstdc++
        # (std::function in std::regex) once the sanitizers instrument the code.
        target_compile_options (${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    endif()
    if (ZVK_WERROR)
        target_compile_options (${target} PRIVATE -Werror)
    endif()
endfunction()
