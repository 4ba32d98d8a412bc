# Runs the command-line host with DISPLAY unset and checks both its exit code and its output.
# Arguments: HOST (the executable), ARGS (a ;-list of its arguments), EXPECT (a regular expression).
unset(ENV{DISPLAY})
execute_process(COMMAND ${HOST} ${ARGS}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "morvane-host exited with ${result}\n${errors}")
endif()
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "morvane-host printed no match for ${EXPECT}:\n${output}")
endif()
