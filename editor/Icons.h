#pragma once

#include <juce_graphics/juce_graphics.h>

// Vector icons drawn on buttons. Each path starts with two empty sub-paths at (0, 0) and at its far
// corner, so that its bounds are its whole box and icons of one set line up when scaled.

// Three beamed notes (box 30 x 34): the triplet sync mode.
juce::Path createTripletIcon();

// A flagged note with a dot (box 32 x 36): the dotted sync mode.
juce::Path createDottedNoteIcon();

// The maker's emblem: seven bars and eight round nodes, an echo trail rising to the right.
juce::Path createLogoIcon();
