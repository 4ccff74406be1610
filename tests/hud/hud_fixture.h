#pragma once
// The display's tests: a settings store on a fresh folder, the shipped
// catalogues in English, a scene tree, and a fixed-metric font for the cases
// where text sizes matter (every glyph of DejaVu Sans Mono is 0.6021 em wide).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/text/font.h"
#include "engine/text/font_face.h"
#include "engine/ui/canvas.h"
#include "game/hud/ball_icon.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"
#include "settings/settings_fixture.h"

namespace velk::test {

inline std::shared_ptr<Font> mono_font() {
    static std::shared_ptr<Font> f =
        std::make_shared<Font>(FontFace::shared("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    return f;
}

class HudTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        BallIcon::table_px() = 0.0;
        BallIcon::release_textures();
    }
    void TearDown() override {
        BallIcon::release_textures();
        BallIcon::table_px() = 0.0;
        TranslationService::set_locale("en");
        SettingsTest::TearDown();
    }

    // Every text command's string in a recording.
    static std::vector<std::string> texts(const Canvas& c) {
        std::vector<std::string> out;
        for (const auto& k : c.commands())
            if (k.op == CanvasOp::TEXT) out.push_back(k.text.empty() && k.shaped ? k.shaped->text : k.text);
        return out;
    }
    static const CanvasCommand* find_text(const Canvas& c, std::string_view t) {
        for (const auto& k : c.commands())
            if (k.op == CanvasOp::TEXT && (k.text == t || (k.shaped && k.shaped->text == t))) return &k;
        return nullptr;
    }

    SceneTree tree;
};

}  // namespace velk::test
