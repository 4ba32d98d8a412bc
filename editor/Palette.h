#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The colours the editor's components share, as ARGB values (wrap them in juce::Colour to draw).
// Entries 0 to 11 of tapColours are the colours of objects 1 to 12; the last four are shared
// roles that sit in the same table.
inline constexpr std::array<juce::uint32, 16> tapColours {
    0xffed5e5e, 0xffeda65e, 0xffacd435, 0xff3bce6c, 0xff3cdda7, 0xff52e0e0,
    0xff4db3e6, 0xff6390e9, 0xff6767e4, 0xffa667e4, 0xffe467e4, 0xffe963a6,
    0xff5a5e63, // spatial map grid and labels
    0xff4499ff, // input channel "L"
    0xff171b20, // frames, grid lines, knob rims, drawer strip line
    0xff3bce6c  // editor
};

namespace Palette
{
inline constexpr juce::uint32 mapGrid = tapColours[12];
inline constexpr juce::uint32 inputLeft = tapColours[13];
inline constexpr juce::uint32 frame = tapColours[14];
inline constexpr juce::uint32 editorGreen = tapColours[15];

inline constexpr juce::uint32 inputRight = 0xffff4444;
inline constexpr juce::uint32 mutedText = 0xff6d7279;       // captions and muted text
inline constexpr juce::uint32 brightText = 0xff9fa5ae;      // highlighted button text, knob values
inline constexpr juce::uint32 drawerKnob = 0xffc8d8e8;      // drawer knobs, captions, hovered tab
inline constexpr juce::uint32 drawerTab = 0xff7d8894;
inline constexpr juce::uint32 accent = 0xff80d8ff;          // the map's "OSC" tag, editor controls
inline constexpr juce::uint32 sync = 0xffe1c34b;
inline constexpr juce::uint32 modulation = 0xffe467a6;
inline constexpr juce::uint32 filter = 0xff7457d1;          // filter controls and the graph's curve
inline constexpr juce::uint32 panel = 0xff010205;           // combo boxes, menus, button and knob faces
inline constexpr juce::uint32 line = 0xff252930;            // lines and outlines
inline constexpr juce::uint32 editorPanel = 0xff0a0d12;     // editor panels; drawer knob panel at 0.92
inline constexpr juce::uint32 mapBackground = 0xff010204;
inline constexpr juce::uint32 highlight = 0xff7cc8f0;       // menu highlight, default knob value colour
inline constexpr juce::uint32 knobCentreDot = 0xff3e4150;
inline constexpr juce::uint32 failure = 0xffe5484d;         // a switch that is on but not connected
inline constexpr juce::uint32 valueEditorBackground = 0xff0a0a14;

// Popup menu and combo box colours that no component outside the look-and-feel draws with.
inline constexpr juce::uint32 menuText = 0xff9fa2b0;
inline constexpr juce::uint32 menuHighlightedText = 0xff000000;
inline constexpr juce::uint32 comboArrow = 0xff6d7080;

inline constexpr float drawerPanelAlpha = 0.92f;
} // namespace Palette
