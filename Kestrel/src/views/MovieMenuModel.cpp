/*
 * Builds the context menu as a flat list in which separators are items with the CmdSeparator
 * command. The play state picks the leading playback items, AddViewItems adds the four per-camera
 * view items, and AddTail adds the shared end. Items that cannot be used stay in the list,
 * disabled. The exceptions are the browse item, which the large layout leaves out, and the tail,
 * which full screen replaces with the camera switch.
 */
#include "views/MovieMenuModel.h"

#include <player/DisplayMode.h>

namespace kestrel {

namespace {

MovieMenuItem Item(int command, int textId, bool enabled = true, bool checked = false) {
    return MovieMenuItem{command, textId, enabled, checked};
}

MovieMenuItem Separator() {
    return MovieMenuItem{};
}

void AddViewItems(std::vector<MovieMenuItem>& items, const MovieMenuState& s) {
    const bool onMain = s.clickedCamera == 0;
    // The view items act on one camera: the picture modes, flip and reset on
    // the main camera, the mirror on the rear camera.
    items.push_back(Item(CmdDisplayMode, 152, onMain));
    items.push_back(Item(CmdMenuFlip, 5, onMain, s.mainFlipped));
    items.push_back(Item(CmdMenuMirror, 175, !onMain && s.rearValid, s.rearMirrored));
    // Reset is offered only for the main camera while it shows the sphere.
    items.push_back(Item(CmdViewReset, 160, onMain && s.mainDisplayMode == player::ModeSphere));
}

void AddTail(std::vector<MovieMenuItem>& items, const MovieMenuState& s) {
    items.push_back(Separator());
    if (s.fullScreen) {
        items.push_back(Item(CmdCameraSwitch, 166, s.rearValid));
        return;
    }
    items.push_back(Item(CmdStill, 89));
    items.push_back(Item(CmdClip, 213, s.recordingOpen));
    items.push_back(Item(CmdSettings, 87));
    if (!s.largeLayout) {
        items.push_back(Separator());
        items.push_back(Item(CmdBrowse, 84));
    }
}

} // namespace

std::vector<MovieMenuItem> BuildMovieMenu(const MovieMenuState& s) {
    std::vector<MovieMenuItem> items;
    // Example: playing at speed code 4 in the normal layout, clicked on the main camera, gives
    // pause, stop, disabled fast, slow, a separator, the four view items, a separator, still,
    // clip, settings, a separator and browse, 15 items. Closed in the large layout gives an empty
    // list.
    switch (s.playState) {
    case player::PlayState::Closed:
        if (!s.largeLayout) {
            items.push_back(Item(CmdBrowse, 84));
        }
        return items;
    case player::PlayState::Stopped:
        items.push_back(Item(CmdPlayPause, 86));
        items.push_back(Separator());
        AddViewItems(items, s);
        AddTail(items, s);
        return items;
    case player::PlayState::Playing:
    case player::PlayState::Paused: {
        const bool playing = s.playState == player::PlayState::Playing;
        // Only the text id follows the state; the command stays the same.
        items.push_back(Item(CmdPlayPause, playing ? 85 : 86));
        items.push_back(Item(CmdStop, 90));
        // Fast stays below the top speed code 4, and slow is offered while the code is not
        // negative; both need playback to be running.
        items.push_back(Item(CmdFast, 82, playing && s.speedCode < 4));
        items.push_back(Item(CmdSlow, 88, playing && s.speedCode >= 0));
        items.push_back(Separator());
        AddViewItems(items, s);
        AddTail(items, s);
        return items;
    }
    }
    return items;
}

} // namespace kestrel
