#pragma once
// The settings screen: one row per user setting, each change written to the
// settings store at once, a reset to the defaults and the build stamp.
#include <string>
#include <vector>

#include "game/flow/flow_screen.h"

namespace velk {

class FlowButton;
class FlowChoice;
class FlowSlider;
class GridContainer;
class VBoxContainer;

class SettingsScreen : public FlowScreen {
public:
    // One row of the screen.
    struct Row {
        std::string label_key;
        std::string setting;  // empty for the language row
        enum class Kind { LANGUAGE, SLIDER, MUSIC, ON_OFF, OPTIONS } kind;
        std::vector<std::string> options;  // keys of OPTIONS
    };
    static const std::vector<Row>& rows();

    SettingsScreen();

    // Rebuilds the language list and loads every control from the store.
    void sync_from_settings();
    // Every setting back to its default, the language automatic.
    void reset_defaults();

    // The language codes of the list, sorted; position i > 0 is codes[i - 1].
    const std::vector<std::string>& language_codes() const { return _codes; }
    // The position of a stored language: 0 for automatic or an unknown code.
    static int language_position(const std::string& stored, const std::vector<std::string>& codes);

    FlowChoice* choice(const std::string& setting) const;
    FlowSlider* slider(const std::string& setting) const;
    FlowChoice* language = nullptr;
    FlowChoice* music_on = nullptr;
    FlowButton* btn_reset = nullptr;
    FlowButton* btn_back = nullptr;
    GridContainer* grid = nullptr;

protected:
    void _build() override;
    void _on_layout() override;
    void _notification(ControlNote what) override;

private:
    void rebuild_language_list(int keep);
    void language_stepped(int i);
    struct Entry {
        std::string setting;
        FlowChoice* choice = nullptr;
        FlowSlider* slider = nullptr;
        bool on_off = false;
    };
    std::vector<Entry> _entries;
    std::vector<std::string> _codes;
    VBoxContainer* _column = nullptr;
};

}  // namespace velk
