#pragma once

#include <span>

#include "CommandState.h"

namespace sonotime {

class CommandTarget;

// A rule of a command: computed from one state snapshot, so the whole table can be checked
// without a window.
using CommandRule = bool (*)(const CommandState&);
// What a command does: it calls the session, or the window for the window's own commands.
using CommandHandler = void (*)(CommandTarget&);

// One user command as the menus, the toolbar and the keyboard show it.
struct CommandRow {
    int id = 0;
    const char* text = "";           // item text: '&' marks the access key, "\t" the shortcut shown
    const char* prompt = "";         // status-bar text while the item or button is highlighted
    const char* tip = "";            // the toolbar button's tooltip
    const char* icon = "";           // picture name under :/icons/toolbar/, empty without a button
    const char* shortcut = "";       // portable key text, e.g. "Ctrl+N"
    const char* otherShortcut = "";  // a second key for the same command
    CommandHandler handler = nullptr;  // null: bound to its keys, does nothing
    CommandRule enabled = nullptr;     // null: always enabled
    CommandRule checked = nullptr;     // null: never shows a check

    bool IsEnabled(const CommandState& state) const { return enabled == nullptr || enabled(state); }
    bool IsChecked(const CommandState& state) const { return checked != nullptr && checked(state); }
};

// A popup of the menu bar: its title and its items in order, 0 for a separator.
struct MenuLayout {
    const char* title;
    std::span<const int> items;
};

// Toolbar and menu separators in a layout.
inline constexpr int Separator = 0;

std::span<const CommandRow> CommandTable();
// The row of `id`, or null.
const CommandRow* FindCommand(int id);
std::span<const MenuLayout> MenuBarLayout();
// The toolbar's buttons left to right, 0 for a separator.
std::span<const int> ToolbarLayout();

}  // namespace sonotime
