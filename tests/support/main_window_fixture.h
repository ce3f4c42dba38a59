#pragma once
// MainWindowFixture: a WindowFixture whose folder's settings name a free loopback port, with the
// station and its main window started as main() starts them. start() makes the state afresh, so a test
// puts into the folder what it wants first. Header only, like WindowFixture.

#include "app/station/station.h"
#include "app/windows/main/frm_main.h"
#include "tests/support/program_folder.h"
#include "tests/support/window_fixture.h"

#include <memory>

namespace vellumo::test {

class MainWindowFixture : public WindowFixture {
protected:
    MainWindowFixture() { folder.writeSettings(freeLoopbackPort()); }

    // The station started and its window loaded (when the station started), as main() does; ended
    // counts the window's calls to end the process.
    frmMain& start() {
        makeState();
        station = std::make_unique<Station>(*state);
        loaded = station->Start();
        window = std::make_unique<frmMain>(*station, *loader);
        window->setEndProcess([this] { ++ended; });
        if (loaded)
            window->Form_Load();
        return *window;
    }

    // The window goes before the station it shows.
    std::unique_ptr<Station> station;
    std::unique_ptr<frmMain> window;
    bool loaded = false;
    int ended = 0;
};

} // namespace vellumo::test
