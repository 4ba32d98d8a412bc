#pragma once

#include <juce_core/juce_core.h>

// What the editor shows of one OSC connection (receiving or sending): its port and address (the
// receiver's address is empty), whether it was asked for, whether it is up, and, when it was
// asked for but is not up, a short reason for a tooltip ("Port 4002 is in use"). The reason is
// empty while a connection is up, not asked for, or not tried yet.
struct OscLinkStatus
{
    int port = 0;
    juce::String address;
    bool requested = false;
    bool connected = false;
    juce::String problem;
};
