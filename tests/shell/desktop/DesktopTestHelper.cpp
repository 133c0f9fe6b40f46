// The desktop test's helper: what the test script cannot do by itself.
//   hold-grab               grabs Control-Alt-D on the X display as another client would, prints
//                           "held" and keeps the grab until its standard input closes
//   seed-defaults FILE APP  writes listening settings into the preferences FILE: automatic
//                           restoration of APP, the software master and the volume keys on
//   master-volume FILE      prints the software master's stored volume
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "core/ListeningSettings.h"
#include "platform/defaults/FileUserDefaults.h"

namespace {

int holdGrab() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'd');
    if (!codes || codes[0] == XCB_NO_SYMBOL) return 1;
    const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    for (int lock : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, std::uint16_t(mods | lock), codes[0], XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            return 1;
        }
    }
    std::free(codes);
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}

int seedDefaults(const char* file, const char* app) {
    tonlark::FileUserDefaults defaults(file);
    tonlark::ListeningSettingsStore store(defaults);
    tonlark::ListeningSettings settings = store.load();
    settings.setAutoRestore(true);
    settings.markRestored(app);
    settings.masterEnabled = true;
    settings.volumeKeys = true;
    store.save(settings);
    return defaults.lastWriteSucceeded() ? 0 : 1;
}

int masterVolume(const char* file) {
    tonlark::FileUserDefaults defaults(file);
    std::printf("%.4f\n", tonlark::ListeningSettingsStore(defaults).load().master.volume);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "hold-grab") == 0) return holdGrab();
    if (argc >= 4 && std::strcmp(argv[1], "seed-defaults") == 0) return seedDefaults(argv[2], argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "master-volume") == 0) return masterVolume(argv[2]);
    std::fprintf(stderr, "usage: desktop_test_helper hold-grab | seed-defaults FILE APP | master-volume FILE\n");
    return 2;
}
