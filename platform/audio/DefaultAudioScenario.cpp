#include "platform/audio/AudioScenarioLoader.h"

namespace tonlark {

// Three outputs: the built-in speakers (the default, with a hardware volume), a display that
// has no hardware volume, and a USB headset with a microphone, its own rate and separate
// channel buffers. Applications and helpers play in different patterns; some processes have
// no audio object and only fill the process table (parents, the browser behind its helper).
std::string_view defaultAudioScenarioJSON() {
    return R"json({
  "sampleRate": 48000,
  "framesPerCycle": 512,
  "devices": [
    {"uid": "BuiltInSpeakerDevice", "name": "MacBook Pro Speakers", "isDefault": true, "volumes": "settable"},
    {"uid": "LGUltraFineDisplayAudio", "name": "LG UltraFine Display", "volumes": "none"},
    {"uid": "USBHeadset-3F21", "name": "USB Headset", "sampleRate": 44100,
     "outputStreams": [{"channels": 2, "layout": "separate"}], "inputStreams": [{"channels": 1}],
     "volumes": [{"element": 1}, {"element": 2}]}
  ],
  "processes": [
    {"pid": 1, "parentPid": 0, "executablePath": "/sbin/launchd", "startTime": 1765900000000000,
     "hasAudioObject": false},
    {"pid": 412, "executablePath": "/Applications/Music.app/Contents/MacOS/Music",
     "startTime": 1766000000120000, "bundleID": "com.apple.Music", "bundlePath": "/Applications/Music.app",
     "localizedName": "Music", "activationPolicy": "regular",
     "sound": {"kind": "tone", "frequency": 440, "levelDB": -14, "pattern": {"on": 40, "off": 5}}},
    {"pid": 433, "executablePath": "/Applications/Spotify.app/Contents/MacOS/Spotify",
     "startTime": 1766000003450000, "bundleID": "com.spotify.client", "bundlePath": "/Applications/Spotify.app",
     "localizedName": "Spotify", "activationPolicy": "regular",
     "sound": {"kind": "noise", "levelDB": -26, "seed": 433, "pattern": {"on": 12, "off": 3, "offset": 4}}},
    {"pid": 457, "executablePath": "/Applications/zoom.us.app/Contents/MacOS/zoom.us",
     "startTime": 1766000011000000, "bundleID": "us.zoom.xos", "bundlePath": "/Applications/zoom.us.app",
     "localizedName": "zoom.us", "activationPolicy": "regular",
     "sound": {"kind": "noise", "levelDB": -20, "seed": 457, "pattern": {"on": 1.4, "off": 0.7}}},
    {"pid": 468, "executablePath": "/Applications/Slack.app/Contents/MacOS/Slack",
     "startTime": 1766000015000000, "bundleID": "com.tinyspeck.slackmacgap", "bundlePath": "/Applications/Slack.app",
     "localizedName": "Slack", "activationPolicy": "regular",
     "sound": {"kind": "tone", "frequency": 880, "levelDB": -18, "pan": -0.4,
               "pattern": {"on": 0.4, "off": 9.6, "offset": 2}}},
    {"pid": 502, "executablePath": "/Applications/Safari.app/Contents/MacOS/Safari",
     "startTime": 1766000020000000, "bundleID": "com.apple.Safari", "bundlePath": "/Applications/Safari.app",
     "localizedName": "Safari", "activationPolicy": "regular", "hasAudioObject": false},
    {"pid": 515, "executablePath": "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU",
     "startTime": 1766000021500000, "bundleID": "com.apple.WebKit.GPU",
     "localizedName": "Safari Graphics and Media", "activationPolicy": "prohibited",
     "sound": {"kind": "tone", "frequency": 330, "levelDB": -16, "pan": 0.3, "pattern": {"on": 8, "off": 6}}},
    {"pid": 530, "executablePath": "/System/Applications/Utilities/Terminal.app/Contents/MacOS/Terminal",
     "startTime": 1766000030000000, "bundleID": "com.apple.Terminal",
     "bundlePath": "/System/Applications/Utilities/Terminal.app", "localizedName": "Terminal",
     "activationPolicy": "regular", "hasAudioObject": false},
    {"pid": 531, "parentPid": 530, "executablePath": "/bin/zsh", "startTime": 1766000030100000,
     "hasAudioObject": false},
    {"pid": 560, "parentPid": 531, "executablePath": "/usr/bin/afplay", "startTime": 1766000040000000,
     "sound": {"kind": "tone", "frequency": 660, "levelDB": -20, "pattern": {"on": 3, "off": 12, "offset": 1}}},
    {"pid": 288, "executablePath": "/usr/sbin/systemsoundserverd", "startTime": 0,
     "bundleID": "com.apple.systemsoundserverd",
     "sound": {"kind": "tone", "frequency": 1320, "levelDB": -22, "pattern": {"on": 0.25, "off": 14.75, "offset": 7}}},
    {"pid": 611, "executablePath": "/Applications/Podcasts.app/Contents/MacOS/Podcasts",
     "startTime": 1766000050000000, "bundleID": "com.apple.podcasts", "bundlePath": "/Applications/Podcasts.app",
     "localizedName": "Podcasts", "activationPolicy": "regular", "outputDeviceUIDs": ["USBHeadset-3F21"],
     "sound": {"kind": "noise", "levelDB": -24, "seed": 611, "pattern": {"on": 5, "off": 2}}}
  ]
})json";
}

}  // namespace tonlark
