# How the project's own libraries see JUCE.
#
# Our libraries (engine, storage, processor) are object libraries: whatever links one directly gets
# its object files. The plug-in's shared-code archive then holds our code and the JUCE modules
# together, so no static-library order can leave a JUCE symbol unresolved; a program links each of
# our libraries it uses directly (objects do not pass through other libraries).
#
# Our libraries compile against JUCE's module headers only; the module code itself is compiled
# once per final binary (the plug-in brings its own modules, the test and benchmark programs link
# one of the runtime libraries below). That keeps each JUCE module out of every library that
# merely includes it, and keeps the engine free of anything beyond juce_core and juce_audio_basics.

# Definitions every translation unit that includes a JUCE header must share, so that class layouts
# (leak detectors, debug members) agree between our code and the JUCE code it links to.
set(N75_JUCE_COMMON_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    LINUX=1
    $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>)

get_target_property(N75_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

# n75_juce_headers(<target> <module>...): compile <target> against the headers of the given JUCE
# modules without compiling the modules into it.
function(n75_juce_headers target)
    set(module_defs)
    foreach(module IN LISTS ARGN)
        list(APPEND module_defs JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_include_directories(${target} SYSTEM PUBLIC ${N75_JUCE_MODULES_DIR})
    target_compile_definitions(${target} PUBLIC ${N75_JUCE_COMMON_DEFINITIONS} ${module_defs})
endfunction()

# n75_juce_runtime(<target> <module>...): a static library holding the compiled code of the given
# modules, for programs that are not the plug-in (tests, benchmarks).
function(n75_juce_runtime target)
    add_library(${target} STATIC)
    set(module_targets)
    foreach(module IN LISTS ARGN)
        list(APPEND module_targets juce::${module})
    endforeach()
    target_link_libraries(${target}
        PRIVATE ${module_targets}
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PUBLIC ${N75_JUCE_COMMON_DEFINITIONS})
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} SYSTEM INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    # JUCE's own sources are not ours to keep warning-free.
    target_compile_options(${target} PRIVATE -w)
endfunction()

# Debian's JUCE leaves out the bundled FLAC, Ogg Vorbis, PNG and JPEG code and uses the system
# libraries in their place: whatever links juce_audio_formats or juce_graphics needs them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(N75_SYSTEM_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg)

function(n75_link_debian_juce_libraries target)
    target_link_libraries(${target} PUBLIC PkgConfig::N75_SYSTEM_CODECS)
endfunction()
