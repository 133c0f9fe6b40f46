#include "platform/audio/AudioScenarioLoader.h"

namespace tonlark {

// A Linux desktop. Three outputs: the built-in analogue stereo output (the default, with a
// hardware volume), the built-in HDMI output that has no hardware volume, and a USB headset with a
// microphone, its own rate and separate channel buffers. Applications play in different patterns:
// a browser that plays from its content process (a helper with no application identity of its
// own, in the unit the desktop launched the browser in), two Flatpak music players, a call
// application, a second player on the headset, a command-line player started from a
// terminal, and the desktop's event sounds; some processes have no audio object and only fill the
// process table. Applications are known by their desktop entries' ids or their Flatpak ids, and
// show the icons those name.
std::string_view defaultAudioScenarioJSON() {
    return R"json({
  "sampleRate": 48000,
  "framesPerCycle": 512,
  "devices": [
    {"uid": "alsa_output.pci-0000_00_1f.3.analog-stereo", "name": "Built-in Audio Analog Stereo",
     "isDefault": true, "volumes": "settable"},
    {"uid": "alsa_output.pci-0000_00_1f.3.hdmi-stereo", "name": "Built-in Audio Digital Stereo (HDMI)",
     "volumes": "none"},
    {"uid": "alsa_output.usb-Logitech_USB_Headset-00.analog-stereo", "name": "USB Headset Analog Stereo",
     "sampleRate": 44100, "outputStreams": [{"channels": 2, "layout": "separate"}],
     "inputStreams": [{"channels": 1}], "volumes": [{"element": 1}, {"element": 2}]}
  ],
  "processes": [
    {"pid": 1, "parentPid": 0, "executablePath": "/usr/lib/systemd/systemd", "startTime": 1765900000000000,
     "hasAudioObject": false},
    {"pid": 1412, "executablePath": "/app/bin/rhythmbox",
     "startTime": 1766000000120000, "bundleID": "org.gnome.Rhythmbox3",
     "controlGroup": "/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gnome.Rhythmbox3-1412.scope",
     "flatpakID": "org.gnome.Rhythmbox3", "flatpakInstance": "2417813392",
     "localizedName": "Rhythmbox", "activationPolicy": "regular",
     "sound": {"kind": "tone", "frequency": 440, "levelDB": -14, "pattern": {"on": 40, "off": 5}}},
    {"pid": 1433, "executablePath": "/app/extra/share/spotify/spotify",
     "startTime": 1766000003450000, "bundleID": "com.spotify.Client",
     "controlGroup": "/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-com.spotify.Client-1433.scope",
     "flatpakID": "com.spotify.Client", "flatpakInstance": "1048723311",
     "localizedName": "Spotify", "activationPolicy": "regular",
     "sound": {"kind": "noise", "levelDB": -26, "seed": 433, "pattern": {"on": 12, "off": 3, "offset": 4}}},
    {"pid": 1457, "executablePath": "/app/extra/zoom/zoom",
     "startTime": 1766000011000000, "bundleID": "us.zoom.Zoom",
     "localizedName": "Zoom", "activationPolicy": "regular",
     "sound": {"kind": "noise", "levelDB": -20, "seed": 457, "pattern": {"on": 1.4, "off": 0.7}}},
    {"pid": 1502, "executablePath": "/usr/lib/firefox-esr/firefox-esr",
     "startTime": 1766000020000000, "bundleID": "firefox-esr",
     "controlGroup": "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-1502.scope",
     "localizedName": "Firefox ESR", "activationPolicy": "regular", "hasAudioObject": false},
    {"pid": 1515, "parentPid": 1502, "executablePath": "/usr/lib/firefox-esr/firefox-esr",
     "startTime": 1766000021500000,
     "controlGroup": "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-1502.scope",
     "sound": {"kind": "tone", "frequency": 330, "levelDB": -16, "pan": 0.3, "pattern": {"on": 8, "off": 6}}},
    {"pid": 1530, "executablePath": "/usr/libexec/gnome-terminal-server",
     "startTime": 1766000030000000, "bundleID": "org.gnome.Terminal", "localizedName": "Terminal",
     "activationPolicy": "regular", "hasAudioObject": false},
    {"pid": 1531, "parentPid": 1530, "executablePath": "/usr/bin/bash", "startTime": 1766000030100000,
     "hasAudioObject": false},
    {"pid": 1560, "parentPid": 1531, "executablePath": "/usr/bin/pw-play", "startTime": 1766000040000000,
     "sound": {"kind": "tone", "frequency": 660, "levelDB": -20, "pattern": {"on": 3, "off": 12, "offset": 1}}},
    {"pid": 1288, "executablePath": "/usr/bin/canberra-gtk-play", "startTime": 0, "mediaRole": "event",
     "sound": {"kind": "tone", "frequency": 1320, "levelDB": -22, "pattern": {"on": 0.25, "off": 14.75, "offset": 7}}},
    {"pid": 1611, "executablePath": "/usr/bin/lollypop",
     "startTime": 1766000050000000, "bundleID": "org.gnome.Lollypop",
     "localizedName": "Lollypop", "activationPolicy": "regular",
     "outputDeviceUIDs": ["alsa_output.usb-Logitech_USB_Headset-00.analog-stereo"],
     "sound": {"kind": "noise", "levelDB": -24, "seed": 611, "pattern": {"on": 5, "off": 2}}}
  ]
})json";
}

}  // namespace tonlark
