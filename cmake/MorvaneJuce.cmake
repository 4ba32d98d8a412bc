# JUCE settings shared by every target that compiles JUCE's modules or includes their headers.
# JUCE compiles its modules into the one static library that links them privately; whoever links
# that library then needs the same module settings to read the headers consistently.

get_target_property(MORVANE_JUCE_MODULE_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

add_library(morvane_juce_config INTERFACE)
target_include_directories(morvane_juce_config INTERFACE ${MORVANE_JUCE_MODULE_DIR})
target_compile_definitions(morvane_juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# A build with tests logs every failed jassert through juce::Logger, also in a release build, so
# that the editor tests can fail on one. It has to reach the code that compiles JUCE's own modules
# (JUCE's internal assertions, such as a look-and-feel deleted while still in use, live there), and
# every unit that includes JUCE must agree on it; this interface library is what all of them share.
if(MORVANE_BUILD_TESTS)
    target_compile_definitions(morvane_juce_config INTERFACE JUCE_LOG_ASSERTIONS=1)
endif()

# A consumer of a static library that compiled JUCE privately: same include paths and the
# library's exported module definitions, without compiling the modules a second time.
function(morvane_use_juce_library consumer library)
    target_link_libraries(${consumer} PRIVATE ${library})
    target_include_directories(${consumer} PRIVATE
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
endfunction()
