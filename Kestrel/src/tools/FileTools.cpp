/*
 * Routes the bottom-row commands (kFirstBottomCommand plus a button index) and the clip command to
 * command objects that are built once with the same peers. The join button goes to the join or to
 * the conversion, depending on the form that playback's commands report.
 */
#include "tools/FileTools.h"

#include "playback/PlaybackCoordinator.h"
#include "shell/KestrelChildren.h"
#include "tools/FileToolFrame.h"
#include "views/MovieMenuModel.h"

namespace kestrel {

namespace {

constexpr int Cmd(int button) {
    return kFirstBottomCommand + button;
}

} // namespace

FileTools::FileTools(const FileToolPeers& peers)
    : p_(peers), csv_(peers), join_(peers), conversion_(peers), delete_(peers), snapshot_(peers),
      clip_(peers) {}

bool FileTools::OnCommand(int commandId) {
    switch (commandId) {
    case Cmd(BtnCsv):
        csv_.Start();
        return true;
    case Cmd(BtnJoin):
        if (p_.playback.commands().joinForm()) {
            join_.Start();
        } else if (!p_.frame.running()) {
            // The button's conversion form (a single file or full screen).
            conversion_.Start();
        }
        // The join button's command counts as handled even when neither form starts, as happens
        // while a tool is running.
        return true;
    case Cmd(BtnDelete):
        delete_.Start();
        return true;
    case Cmd(BtnStill):
        snapshot_.Run();
        return true;
    case CmdClip:
        clip_.Start();
        return true;
    default:
        return false;
    }
}

bool FileTools::OnMessage(const AppMessage& message) {
    if (message.id() == UM_LIST_CHANGED) {
        delete_.OnListChanged();
        return true;
    }
    return false;
}

} // namespace kestrel
