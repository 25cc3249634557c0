#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Sim/Bitmap.h"
#include "Sim/Geometry.h"

namespace zorvo::test {

// The desktop a soak runs on: ten applications with five windows each, one to three screens, and a
// seeded stream of what real desktops do to a switcher: Accessibility calls failing with each of
// their errors (or answering a value of the wrong kind), applications that stop answering for a
// while, windows opening, closing, moving and changing screens, applications quitting and coming
// back, pictures that cannot be made, screens added and removed. Every disturbance is counted by
// kind. The lasting ones end a few switches later, so the desktop keeps about its size.
//
// Each application draws one picture that all of its windows show, so the machine's share of the
// memory stays the same whatever windows come and go.
class SoakWorld {
public:
    explicit SoakWorld(std::uint64_t seed);

    // The applications, their windows and the main screen, on the current machine.
    void build();
    // One disturbance drawn at random.
    void disturb();
    // The end of a switch: what was due to end by now ends.
    void endSwitch();

    // Draws from the world's one stream, so a seed replays the whole soak.
    bool chance(double probability);
    int pick(int count);
    // One of a list that is not empty.
    template <typename T>
    const T& one(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(pick(static_cast<int>(from.size())))];
    }

    const std::map<std::string, int>& counts() const { return counts_; }
    // The number of windows of the soak's applications on the machine.
    std::size_t windowCount() const;

private:
    struct App {
        std::string bundleIdentifier;
        std::string path;
        std::int32_t pid = 0;  // 0 while it has quit
        int backAt = 0;        // the switch at which a quit application launches again
        int hungUntil = -1;    // the switch after which it answers again; -1: it answers
        mac::sim::BitmapRef picture;
    };
    struct FailingPicture {
        std::uint32_t window = 0;
        int until = 0;
    };

    void count(const std::string& kind) { ++counts_[kind]; }
    std::vector<std::size_t> runningApps() const;
    std::vector<std::uint32_t> windows() const;
    App* ownerOf(std::uint32_t window);
    // A frame of one of the window sizes at a random place on a screen (window-server coordinates).
    mac::CGRect frameOn(const mac::CGRect& screen);
    std::vector<mac::CGRect> screenFrames() const;  // window-server coordinates, the main screen first
    void openWindow(App& app);
    void launch(App& app);

    void openAnyWindow();
    void failAccessibility();
    void hang();
    void closeWindow();
    void moveWindow(bool acrossScreens);
    void quit();
    void failPicture();
    void addScreen();
    void removeScreen();

    std::mt19937_64 random_;
    std::vector<App> apps_;
    std::vector<FailingPicture> failingPictures_;
    std::map<std::string, int> counts_;
    int switch_ = 0;
};

}  // namespace zorvo::test
