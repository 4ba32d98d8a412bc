#pragma once

// Names of the properties that the plug-in state carries on its root, beside the parameter children.
namespace StateProperties
{
inline constexpr const char* pluginStateVersion = "pluginStateVersion";
inline constexpr const char* configAlgorithm = "configAlgorithm";
inline constexpr const char* configHrtfProfile = "configHrtfProfile";
inline constexpr const char* configOutputFormat = "configOutputFormat";
inline constexpr const char* configInputFormat = "configInputFormat";
inline constexpr const char* oscReceiveEnabled = "oscReceiveEnabled";
inline constexpr const char* oscReceivePort = "oscReceivePort";
inline constexpr const char* globalDrawerOpen = "globalDrawerOpen";
inline constexpr const char* currentPresetIndex = "currentPresetIndex";
inline constexpr const char* oscSendEnabled = "oscSendEnabled";
inline constexpr const char* oscSendPort = "oscSendPort";
inline constexpr const char* oscSendIP = "oscSendIP";

// A parameter child: element "PARAM" with these two attributes.
inline constexpr const char* parameterType = "PARAM";
inline constexpr const char* parameterId = "id";
inline constexpr const char* parameterValue = "value";
} // namespace StateProperties
